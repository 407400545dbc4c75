// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/os/file_manager_verb.h"
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"
#include "platform/os/thunar_actions.h"
#include "project_info.h"

extern char** environ;

namespace platform {
namespace {

constexpr const char* kEntryName = "zorv-md5-verb.desktop";
constexpr const char* kServiceMenuName = "zorv-md5.desktop";
constexpr const char* kFileManagerActionName = "zorv-md5.desktop";
constexpr const char* kThunarFileNotUnderstood =
    "Thunar's uca.xml is not in the form Thunar writes, so it was left as it was";

// An XDG base folder: the variable's absolute path, else the default under the home folder.
std::string BaseFolder(const char* variable, const char* underHome) {
    const char* configured = std::getenv(variable);
    if (configured != nullptr && configured[0] == '/') return configured;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + underHome;
}

std::string DataHome() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }
std::string ConfigHome() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }

Outcome MakeFolders(const std::string& folder) {
    std::string path;
    for (std::size_t start = 1; start <= folder.size();) {
        const std::size_t slash = std::min(folder.find('/', start), folder.size());
        path = folder.substr(0, slash);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return Outcome::Failure(std::strerror(errno));
        start = slash + 1;
    }
    return Outcome::Success();
}

Outcome WriteFile(const std::string& folder, const std::string& name, const std::string& content, mode_t mode) {
    if (Outcome made = MakeFolders(folder); !made) return made;
    const std::string path = folder + "/" + name;
    if (Outcome replaced = ReplaceFile(DecodeFileName(path), content); !replaced) return replaced;
    if (::chmod(path.c_str(), mode) != 0) return Outcome::Failure(std::strerror(errno));
    return Outcome::Success();
}

Outcome RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return Outcome::Success();
    return Outcome::Failure(std::strerror(errno));
}

// The whole of a small file of the user's into `content`, nothing when there is no such file.
Outcome ReadSmallFile(const std::string& path, std::string& content) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return errno == ENOENT ? Outcome::Success() : Outcome::Failure(std::strerror(errno));
    char buffer[16384];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    const int error = errno;
    ::close(descriptor);
    return count < 0 ? Outcome::Failure(std::strerror(error)) : Outcome::Success();
}

// Thunar's uca.xml changed by `change` (our action put in or taken out), written back whole
// only when it changed.
Outcome ChangeThunarActions(const std::function<std::optional<std::string>(const std::string&)>& change) {
    const std::string folder = ConfigHome() + "/Thunar";
    std::string old;
    if (Outcome read = ReadSmallFile(folder + "/uca.xml", old); !read) return read;
    const std::optional<std::string> changed = change(old);
    if (!changed) return Outcome::Failure(kThunarFileNotUnderstood);
    if (*changed == old) return Outcome::Success();
    if (Outcome made = MakeFolders(folder); !made) return made;
    return ReplaceFile(DecodeFileName(folder + "/uca.xml"), *changed);
}

// Lets the desktop's cache of programs by file type see the change, where the tool is installed.
void RefreshDesktopDatabase(const std::string& applications) {
    const char* arguments[] = {"update-desktop-database", "--quiet", applications.c_str(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, arguments[0], nullptr, nullptr, const_cast<char**>(arguments), environ) != 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string WithoutAccessKey(const std::string& caption) {
    std::string plain;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&&" stands for one ampersand
        plain += caption[i];
    }
    return plain;
}

// The string escaping of desktop entry values.
std::string EscapeValue(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool CannotCarry(char32_t c) { return c == U'=' || c == U'%' || c < 0x20 || c == 0x7f; }

// The GNOME Files script's name: the caption without its access-key mark.
std::string ScriptName(const std::u16string& caption) { return WithoutAccessKey(ToUtf8(caption)); }

// A caption names a file only when it is a plain name, never a path.
bool IsPlainFileName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

}  // namespace

std::optional<char32_t> CharacterTheVerbCannotCarry(const std::u16string& executable) {
    for (const char16_t c : executable) {
        if (CannotCarry(c)) return c;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopExecProgram(const std::string& executable) {
    if (executable.empty()) return std::nullopt;
    for (const char c : executable) {
        if (CannotCarry(static_cast<unsigned char>(c))) return std::nullopt;
    }
    std::string quoted = "\"";
    for (char c : executable) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return EscapeValue(quoted);
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Outcome AddFileManagerVerb(const std::u16string& caption, const std::vector<std::u16string>& otherCaptions,
                           const std::u16string& executable) {
    const std::string program = ToUtf8(executable);
    const std::optional<std::string> execProgram = DesktopExecProgram(program);
    // The caption also names the GNOME script, so it must be a plain file name.
    const std::string name = ScriptName(caption);
    if (!execProgram || !IsPlainFileName(name)) return Outcome::Failure(std::strerror(EINVAL));
    const std::string exec = *execProgram + " %f";
    const std::string data = DataHome();
    const std::string config = ConfigHome();

    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(name) + "\nExec=" + exec +
                              "\nIcon=" ZORV_APP_ID
                              "\nTerminal=false\nNoDisplay=true\nMimeType=application/octet-stream;\n";
    const std::string serviceMenu =
        "[Desktop Entry]\nType=Service\nName=" + EscapeValue(name) +
        "\nMimeType=all/allfiles;\nActions=digest;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n"
        "[Desktop Action digest]\nName=" +
        EscapeValue(name) + "\nIcon=" ZORV_APP_ID "\nExec=" + exec + "\n";
    // GNOME Files, Nemo and Caja run a script in the selected file's folder with the file's name as
    // an argument of its own. (Nemo's actions would put the path into a command line with only its
    // quotes escaped, which a name with a quote or a backslash does not survive.)
    const std::string script = "#!/bin/sh\ncase $1 in\n/*) file=$1 ;;\n*) file=$PWD/$1 ;;\nesac\nexec " +
                               ShellQuote(program) + " \"$file\"\n";
    // PCManFM-Qt (and other readers of the file-manager actions format): one profile, any file;
    // %f becomes the path quoted for the shell-like parse of the whole line, as in Thunar.
    const std::string fileManagerAction =
        "[Desktop Entry]\nType=Action\nName=" + EscapeValue(name) + "\nIcon=" ZORV_APP_ID
        "\nProfiles=digest;\n\n[X-Action-Profile digest]\nMimeTypes=all/allfiles;\nSelectionCount==1\nExec=" +
        exec + "\n";
    const std::string thunarAction = ThunarAction(name, ShellQuote(program) + " %f", ZORV_APP_ID);

    // Each step only after the one before succeeded; the first failure is the answer.
    Outcome written = WriteFile(data + "/applications", kEntryName, entry, 0644);
    if (written) written = WriteFile(data + "/kio/servicemenus", kServiceMenuName, serviceMenu, 0755);
    if (written) written = WriteFile(data + "/nautilus/scripts", name, script, 0755);
    if (written) written = WriteFile(data + "/nemo/scripts", name, script, 0755);
    if (written) written = WriteFile(config + "/caja/scripts", name, script, 0755);
    if (written) written = WriteFile(data + "/file-manager/actions", kFileManagerActionName, fileManagerAction, 0644);
    for (const std::u16string& other : otherCaptions) {
        const std::string otherName = ScriptName(other);
        if (otherName == name || !IsPlainFileName(otherName)) continue;
        if (written) written = RemoveFile(data + "/nautilus/scripts/" + otherName);
        if (written) written = RemoveFile(data + "/nemo/scripts/" + otherName);
        if (written) written = RemoveFile(config + "/caja/scripts/" + otherName);
    }
    if (written) {
        written = ChangeThunarActions([&](const std::string& file) { return WithThunarAction(file, thunarAction); });
    }
    if (written) RefreshDesktopDatabase(data + "/applications");
    return written;
}

Outcome RemoveFileManagerVerb(const std::vector<std::u16string>& captions) {
    const std::string data = DataHome();
    const std::string config = ConfigHome();
    Outcome removed = RemoveFile(data + "/applications/" + kEntryName);
    if (removed) removed = RemoveFile(data + "/kio/servicemenus/" + kServiceMenuName);
    if (removed) removed = RemoveFile(data + "/file-manager/actions/" + kFileManagerActionName);
    for (const std::u16string& caption : captions) {
        const std::string name = ScriptName(caption);
        if (!IsPlainFileName(name)) continue;
        if (removed) removed = RemoveFile(data + "/nautilus/scripts/" + name);
        if (removed) removed = RemoveFile(data + "/nemo/scripts/" + name);
        if (removed) removed = RemoveFile(config + "/caja/scripts/" + name);
    }
    if (removed) removed = ChangeThunarActions(WithoutThunarAction);
    if (removed) RefreshDesktopDatabase(data + "/applications");
    return removed;
}

}  // namespace platform
