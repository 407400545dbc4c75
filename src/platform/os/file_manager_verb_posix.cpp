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

using Kind = VerbProblem::Kind;

// Every file the verb writes carries this line, and only files that carry it are replaced or removed.
constexpr const char* kMark = "Zorv-MD5 verb (" ZORV_APP_ID "): File > Remove integration takes it away.";
constexpr const char* kServiceMenuName = "zorv-md5.desktop";
constexpr const char* kFileManagerActionName = "zorv-md5.desktop";
constexpr const char* kListFileManagerActionName = "zorv-md5-check.desktop";
// The names of checksum lists, on which the second verb is offered.
constexpr const char* kThunarListPatterns = "*.md5;*.MD5;MD5SUMS;*.md5sum";
constexpr const char* kFileManagerActionListNames = "*.md5;*.MD5;MD5SUMS;*.md5sum;";
constexpr const char* kShellListNames = "*.md5|*.MD5|MD5SUMS|*.md5sum";
// Earlier versions offered the verb under Open With, which made it the default application of
// files of no known type; Add and Remove take such an entry away.
constexpr const char* kOpenWithEntryName = "zorv-md5-verb.desktop";
// Thunar's uca.xml holds every custom action of the user; far beyond what anyone writes by hand.
constexpr std::size_t kThunarFileLimit = 16 << 20;
// The verb's own scripts and entries are small: anything larger is not ours.
constexpr std::size_t kOwnFileLimit = 64 << 10;

// An XDG base folder: the variable's absolute path, else the default under the home folder;
// nothing without either.
std::optional<std::string> BaseFolder(const char* variable, const char* underHome) {
    const char* configured = std::getenv(variable);
    if (configured != nullptr && configured[0] == '/') return configured;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::string(home) + underHome;
}

// The folders in which Thunar looks for uca.xml when the user has none: $XDG_CONFIG_DIRS.
std::vector<std::string> SystemConfigFolders() {
    const char* configured = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = configured != nullptr && configured[0] != '\0' ? configured : "/etc/xdg";
    std::vector<std::string> folders;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t colon = std::min(list.find(':', start), list.size());
        if (colon > start && list[start] == '/') folders.push_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return folders;
}

VerbProblem SystemProblem(const std::string& part, const std::string& path, int error) {
    return {.kind = Kind::System, .part = part, .path = path, .reason = std::strerror(error)};
}

std::optional<VerbProblem> MakeFolders(const std::string& part, const std::string& folder) {
    for (std::size_t start = 1; start <= folder.size();) {
        const std::size_t slash = std::min(folder.find('/', start), folder.size());
        const std::string path = folder.substr(0, slash);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return SystemProblem(part, path, errno);
        start = slash + 1;
    }
    return std::nullopt;
}

// A small file read whole, without ever waiting: a FIFO or a device at the name is refused
// before a byte is read, and so is a link when `followLinks` is false.
struct SmallFile {
    bool exists = false;
    std::string bytes;
    std::optional<VerbProblem> problem;
};

SmallFile ReadSmallFile(const std::string& part, const std::string& path, std::size_t limit, bool followLinks) {
    SmallFile result;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;
        result.exists = true;
        result.problem = errno == ELOOP ? VerbProblem{.kind = Kind::NotARegularFile, .part = part, .path = path, .reason = {}}
                                        : SystemProblem(part, path, errno);
        return result;
    }
    result.exists = true;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.problem = VerbProblem{.kind = Kind::NotARegularFile, .part = part, .path = path, .reason = {}};
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        result.problem = VerbProblem{.kind = Kind::TooLarge, .part = part, .path = path, .reason = {}};
    } else {
        char buffer[16384];
        ssize_t count = 0;
        while ((count = ::read(descriptor, buffer, sizeof buffer)) != 0) {
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                result.problem = SystemProblem(part, path, errno);
                break;
            }
            result.bytes.append(buffer, static_cast<std::size_t>(count));
            if (result.bytes.size() > limit) {  // it grew while read
                result.problem = VerbProblem{.kind = Kind::TooLarge, .part = part, .path = path, .reason = {}};
                break;
            }
        }
    }
    ::close(descriptor);
    return result;
}

// Whether a file that the verb would replace or remove is one of ours: it carries the mark, or
// it is the exact form an earlier version wrote without one.
bool IsOurs(const std::string& content) {
    static const std::string earlierScript = "#!/bin/sh\ncase $1 in\n/*) file=$1 ;;\n*) file=$PWD/$1 ;;\nesac\nexec ";
    return content.find(kMark) != std::string::npos || content.rfind(earlierScript, 0) == 0 ||
           (content.rfind("[Desktop Entry]\n", 0) == 0 && content.find("\nIcon=" ZORV_APP_ID "\n") != std::string::npos);
}

// What stands at a name the verb is about to replace or remove: nothing, ours, or a problem.
std::optional<VerbProblem> CheckOurs(const std::string& part, const std::string& path, bool& exists) {
    SmallFile existing = ReadSmallFile(part, path, kOwnFileLimit, false);
    exists = existing.exists;
    if (!existing.exists) return std::nullopt;
    if (existing.problem && existing.problem->kind == Kind::System) return existing.problem;
    if (existing.problem || !IsOurs(existing.bytes)) {
        return VerbProblem{.kind = Kind::NotOurs, .part = part, .path = path, .reason = {}};
    }
    return std::nullopt;
}

std::optional<VerbProblem> WriteOwnFile(const std::string& part, const std::string& folder, const std::string& name,
                                        const std::string& content, mode_t mode) {
    if (auto problem = MakeFolders(part, folder)) return problem;
    const std::string path = folder + "/" + name;
    bool exists = false;
    if (auto problem = CheckOurs(part, path, exists)) return problem;
    if (Outcome replaced = ReplaceFileContents(DecodeFileName(path), content); !replaced) {
        return VerbProblem{.kind = Kind::System, .part = part, .path = path, .reason = replaced.reason()};
    }
    if (::chmod(path.c_str(), mode) != 0) return SystemProblem(part, path, errno);
    return std::nullopt;
}

// Removes the file when it is ours. `quietIfNotOurs`: a file of someone else's there is no
// problem, since it is not in the verb's way.
std::optional<VerbProblem> RemoveOwnFile(const std::string& part, const std::string& path, bool quietIfNotOurs,
                                         bool* removed = nullptr) {
    bool exists = false;
    std::optional<VerbProblem> problem = CheckOurs(part, path, exists);
    if (problem) return quietIfNotOurs && problem->kind == Kind::NotOurs ? std::nullopt : problem;
    if (!exists) return std::nullopt;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return SystemProblem(part, path, errno);
    if (removed) *removed = true;
    return std::nullopt;
}

// Thunar's uca.xml with our action put in or taken out, written back only when it changed.
// Without a file of the user's, Thunar reads the first one of the system's, so that one is the
// start: a new file holding only ours would hide the system's actions (Open Terminal Here...).
std::optional<VerbProblem> ChangeThunarActions(const std::string& configHome, bool adding,
                                               const std::function<ThunarEdit(const std::string&)>& change) {
    constexpr const char* kPart = "Thunar";
    const std::string folder = configHome + "/Thunar";
    const std::string path = folder + "/uca.xml";
    SmallFile current = ReadSmallFile(kPart, path, kThunarFileLimit, true);
    if (current.problem) return current.problem;
    if (!current.exists && !adding) return std::nullopt;
    if (!current.exists) {
        for (const std::string& system : SystemConfigFolders()) {
            current = ReadSmallFile(kPart, system + "/Thunar/uca.xml", kThunarFileLimit, true);
            if (current.problem) return current.problem;
            if (current.exists) break;
        }
    }
    const ThunarEdit edit = change(current.bytes);
    if (!edit.problem.empty()) {
        return VerbProblem{.kind = Kind::NotWellFormed, .part = kPart, .path = path, .reason = edit.problem};
    }
    if (edit.file == current.bytes && current.exists) return std::nullopt;
    if (auto problem = MakeFolders(kPart, folder)) return problem;
    if (Outcome replaced = ReplaceFileContents(DecodeFileName(path), edit.file); !replaced) {
        return VerbProblem{.kind = Kind::System, .part = kPart, .path = path, .reason = replaced.reason()};
    }
    return std::nullopt;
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

// The entry under Open With that earlier versions wrote, taken away with the desktop's cache.
std::optional<VerbProblem> RemoveOpenWithEntry(const std::string& dataHome) {
    bool removed = false;
    auto problem = RemoveOwnFile("Open With", dataHome + "/applications/" + kOpenWithEntryName, true, &removed);
    if (removed) RefreshDesktopDatabase(dataHome + "/applications");
    return problem;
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

bool CannotCarry(char32_t c) { return c == U'=' || c == U'%' || c < 0x20 || c == 0x7f || (c >= 0xd800 && c <= 0xdfff); }

// The scripts' name: the caption without its access-key mark.
std::string ScriptName(const std::u16string& caption) { return WithoutAccessKey(ToUtf8(caption)); }

// A caption names a file only when it is a plain name, never a path.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// GNOME Files, Nemo and Caja run a script from the view's folder with each selected name as an
// argument, through GLib's command-line launch, which reads every '%' in a name as a field code
// ("50%off.iso" arrives as "50ff.iso"). The same selection comes whole in their list of paths,
// one a line (a name holding a line break spans lines): the names come from there when its lines
// add up to the selected files, from the arguments otherwise. One program for each file, as the
// Windows shell starts the verb once for each selected file. The list verb's script starts the
// list window on each selected list and leaves other files alone.
std::string Script(const std::string& program, bool lists) {
    const std::string start = lists ? std::string("start() {\n  case ${1##*/} in ") + kShellListNames +
                                          ") \"$program\" --check-window \"$1\" </dev/null & ;; esac\n}\n"
                                    : "start() {\n  \"$program\" \"$1\" </dev/null &\n}\n";
    return std::string("#!/bin/sh\n# ") + kMark + "\n" +
           "program=" + ShellQuote(program) + "\n" + start +
           R"(paths=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS:-${NEMO_SCRIPT_SELECTED_FILE_PATHS:-$CAJA_SCRIPT_SELECTED_FILE_PATHS}}
paths=${paths%
}
# Counts the names the list yields (lines joined until they name an existing file); with
# "start", also starts the program on each.
scan() {
  found=0 pending= name=
  while IFS= read -r line; do
    if [ -n "$pending" ]; then name="$name
$line"; else name=$line; fi
    if [ -e "$name" ]; then
      found=$((found + 1)) pending=
      if [ "$1" = start ]; then start "$name"; fi
    else
      pending=1
    fi
  done <<EOF
$paths
EOF
}
if [ -n "$paths" ]; then scan count; fi
if [ -n "$paths" ] && [ -z "$pending" ] && [ "$found" -eq $# ]; then
  scan start
else
  for name; do
    case $name in /*) ;; *) name=$PWD/$name ;; esac
    start "$name"
  done
fi
)";
}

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

VerbProblems AddFileManagerVerb(const VerbCaptions& captions, const std::vector<VerbCaptions>& others,
                                const std::u16string& executable) {
    const std::optional<std::string> data = BaseFolder("XDG_DATA_HOME", "/.local/share");
    const std::optional<std::string> config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    if (!data || !config) return {VerbProblem{.kind = Kind::NoHome, .part = {}, .path = {}, .reason = {}}};
    const std::string program = ToUtf8(executable);
    const std::optional<std::string> execProgram = DesktopExecProgram(program);
    // The captions also name the scripts, so they must be plain file names.
    const std::string name = ScriptName(captions.file);
    const std::string listName = ScriptName(captions.list);
    if (!execProgram || CharacterTheVerbCannotCarry(executable) || !IsPlainFileName(name) || !IsPlainFileName(listName)) {
        return {SystemProblem({}, program, EINVAL)};
    }
    const std::string exec = *execProgram + " %f";
    const std::string markLine = std::string("# ") + kMark + "\n";

    const std::string serviceMenu =
        markLine + "[Desktop Entry]\nType=Service\nName=" + EscapeValue(name) +
        "\nMimeType=all/allfiles;\nActions=digest;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n"
        "[Desktop Action digest]\nName=" +
        EscapeValue(name) + "\nIcon=" ZORV_APP_ID "\nExec=" + exec + "\n";
    // PCManFM-Qt (and other readers of the file-manager actions format): one profile, one file;
    // %f becomes the path quoted for the shell-like parse of the whole line, as in Thunar.
    const auto fileManagerAction = [&](const std::string& caption, const std::string& command, const char* names) {
        return markLine + "[Desktop Entry]\nType=Action\nName=" + EscapeValue(caption) + "\nIcon=" ZORV_APP_ID
               "\nProfiles=digest;\n\n[X-Action-Profile digest]\nMimeTypes=all/allfiles;\n" +
               (names ? std::string("Basenames=") + names + "\n" : std::string()) + "SelectionCount==1\nExec=" + command +
               "\n";
    };
    const std::string thunarAction = ThunarAction(kThunarActionId, name, ShellQuote(program) + " %f", ZORV_APP_ID, "*");
    const std::string thunarListAction = ThunarAction(kThunarListActionId, listName,
                                                      ShellQuote(program) + " --check-window %f", ZORV_APP_ID, kThunarListPatterns);

    VerbProblems problems;
    // A folder that cannot be made fails both verbs' files in it: told once.
    const auto note = [&problems](std::optional<VerbProblem> problem) {
        if (!problem) return;
        for (const VerbProblem& noted : problems) {
            if (noted.part == problem->part && noted.path == problem->path && noted.reason == problem->reason) return;
        }
        problems.push_back(std::move(*problem));
    };
    note(RemoveOpenWithEntry(*data));
    note(WriteOwnFile("Dolphin", *data + "/kio/servicemenus", kServiceMenuName, serviceMenu, 0755));
    const struct {
        const char* part;
        std::string folder;
    } scriptFolders[] = {{"GNOME Files", *data + "/nautilus/scripts"},
                         {"Nemo", *data + "/nemo/scripts"},
                         {"Caja", *config + "/caja/scripts"}};
    for (const auto& [part, folder] : scriptFolders) {
        note(WriteOwnFile(part, folder, name, Script(program, false), 0755));
        note(WriteOwnFile(part, folder, listName, Script(program, true), 0755));
        for (const VerbCaptions& other : others) {
            for (const std::u16string& caption : {other.file, other.list}) {
                const std::string otherName = ScriptName(caption);
                if (otherName != name && otherName != listName && IsPlainFileName(otherName)) {
                    note(RemoveOwnFile(part, folder + "/" + otherName, true));
                }
            }
        }
    }
    note(WriteOwnFile("PCManFM-Qt", *data + "/file-manager/actions", kFileManagerActionName,
                      fileManagerAction(name, exec, nullptr), 0644));
    note(WriteOwnFile("PCManFM-Qt", *data + "/file-manager/actions", kListFileManagerActionName,
                      fileManagerAction(listName, *execProgram + " --check-window %f", kFileManagerActionListNames), 0644));
    note(ChangeThunarActions(*config, true, [&](const std::string& file) {
        ThunarEdit edit = WithThunarAction(file, kThunarActionId, thunarAction);
        return edit.problem.empty() ? WithThunarAction(edit.file, kThunarListActionId, thunarListAction) : edit;
    }));
    return problems;
}

VerbProblems RemoveFileManagerVerb(const std::vector<VerbCaptions>& captions) {
    const std::optional<std::string> data = BaseFolder("XDG_DATA_HOME", "/.local/share");
    const std::optional<std::string> config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    if (!data || !config) return {VerbProblem{.kind = Kind::NoHome, .part = {}, .path = {}, .reason = {}}};
    VerbProblems problems;
    const auto note = [&problems](std::optional<VerbProblem> problem) {
        if (problem) problems.push_back(std::move(*problem));
    };
    note(RemoveOpenWithEntry(*data));
    note(RemoveOwnFile("Dolphin", *data + "/kio/servicemenus/" + kServiceMenuName, false));
    for (const VerbCaptions& pair : captions) {
        for (const std::u16string& caption : {pair.file, pair.list}) {
            const std::string name = ScriptName(caption);
            if (!IsPlainFileName(name)) continue;
            note(RemoveOwnFile("GNOME Files", *data + "/nautilus/scripts/" + name, false));
            note(RemoveOwnFile("Nemo", *data + "/nemo/scripts/" + name, false));
            note(RemoveOwnFile("Caja", *config + "/caja/scripts/" + name, false));
        }
    }
    note(RemoveOwnFile("PCManFM-Qt", *data + "/file-manager/actions/" + kFileManagerActionName, false));
    note(RemoveOwnFile("PCManFM-Qt", *data + "/file-manager/actions/" + kListFileManagerActionName, false));
    note(ChangeThunarActions(*config, false, [](const std::string& file) {
        ThunarEdit edit = WithoutThunarAction(file, kThunarActionId);
        return edit.problem.empty() ? WithoutThunarAction(edit.file, kThunarListActionId) : edit;
    }));
    return problems;
}

}  // namespace platform
