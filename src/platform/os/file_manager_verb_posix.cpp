// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/os/desktop_entry.h"
#include "platform/os/file_manager_verb.h"
#include "platform/os/owned_files.h"
#include "platform/os/text_encoding.h"
#include "platform/os/thunar_actions.h"
#include "platform/os/verb_script.h"
#include "project_info.h"

extern char** environ;

namespace platform {
namespace {

using Kind = VerbProblem::Kind;

// Thunar's uca.xml holds every custom action of the user; far beyond what anyone writes by hand.
constexpr std::size_t kThunarFileLimit = 16 << 20;
// Earlier versions offered the verb under Open With, which made it the default application of
// files of no known type; Add and Remove take such an entry away.
constexpr const char* kOpenWithEntryName = "zorv-md5-verb.desktop";

// The user's XDG homes.
struct Homes {
    std::string data;
    std::string config;
};

// An XDG base folder: the variable's absolute path, else the default under the home folder;
// nothing without either.
std::optional<std::string> BaseFolder(const char* variable, const char* underHome) {
    const char* configured = std::getenv(variable);
    if (configured != nullptr && configured[0] == '/') return configured;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::string(home) + underHome;
}

std::optional<Homes> UsersHomes() {
    const std::optional<std::string> data = BaseFolder("XDG_DATA_HOME", "/.local/share");
    const std::optional<std::string> config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    if (!data || !config) return std::nullopt;
    return Homes{.data = *data, .config = *config};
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

std::string WithoutAccessKey(const std::string& caption) {
    std::string plain;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&&" stands for one ampersand
        plain += caption[i];
    }
    return plain;
}

// The scripts' name: the caption without its access-key mark.
std::string ScriptName(const std::u16string& caption) { return WithoutAccessKey(ToUtf8(caption)); }

// A caption names a file only when it is a plain name, never a path.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// One verb as every file manager offers it. A new verb is one more row of Verbs.
struct Verb {
    std::string caption;      // without the access-key mark
    const char* option;       // before the paths, or nothing
    const char* thunarId;     // its Thunar action's unique id
    const char* actionName;   // its file in the file-manager actions format
    const char* serviceMenu;  // its Dolphin service menu, or nothing (Dolphin cannot tell files by name)
    const char* names;        // the names it is offered on ("*.md5;*.MD5"), or nothing for any file
    bool folders;             // on files and folders, any number of them, all given to one start
};

// The names checksum lists are given, of every algorithm, in the cases people write them: the
// tools' own (SHA256SUMS, NAME.sha256, NAME.sha256sum), those of the lists of Arch, Mint and the
// kernel (sha256sums.txt), and the BSD-tagged lists of Fedora and FreeBSD (CHECKSUM,
// NAME-CHECKSUM, CHECKSUM.SHA256-NAME), whose lines name their algorithms.
constexpr const char* kChecksumListNames =
    "*.md5;*.MD5;MD5SUMS;md5sums;*.md5sum;md5sums.txt;md5sum.txt;"
    "*.sha1;*.SHA1;SHA1SUMS;sha1sums;*.sha1sum;sha1sums.txt;sha1sum.txt;"
    "*.sha224;*.SHA224;SHA224SUMS;*.sha224sum;sha224sums.txt;"
    "*.sha256;*.SHA256;SHA256SUMS;sha256sums;*.sha256sum;sha256sums.txt;sha256sum.txt;SHA256SUMS.txt;"
    "*.sha384;*.SHA384;SHA384SUMS;*.sha384sum;sha384sums.txt;"
    "*.sha512;*.SHA512;SHA512SUMS;sha512sums;*.sha512sum;sha512sums.txt;sha512sum.txt;SHA512SUMS.txt;"
    "*.b2;*.B2;B2SUMS;b2sums;*.b2sum;b2sums.txt;*.blake2b;"
    "CHECKSUM;*-CHECKSUM;CHECKSUM.SHA256-*;CHECKSUM.SHA512-*";

std::vector<Verb> Verbs(const VerbCaptions& captions) {
    return {
        {ScriptName(captions.file), nullptr, kThunarActionId, "zorv-md5.desktop", "zorv-md5.desktop", nullptr, false},
        {ScriptName(captions.list), "--check-window", kThunarListActionId, "zorv-md5-check.desktop", nullptr,
         kChecksumListNames, false},
        {ScriptName(captions.makeList), "--sum-window", kThunarMakeListActionId, "zorv-md5-make-list.desktop",
         "zorv-md5-make-list.desktop", nullptr, true},
    };
}

// One file the verbs write, or one action in Thunar's file: what Add writes and Remove takes away.
struct Target {
    std::string part;  // the file manager, as its users know it
    std::string path;
    std::string thunarId;                  // Thunar's uca.xml: the id of our action in it; empty for a file of ours
    std::function<std::string()> content;  // the file, or Thunar's <action>
    mode_t mode = 0644;
};

// Every target of the verbs under these captions. Thunar keeps all its actions in one file: its
// targets share the path and differ in the action's id. `program` is needed for the contents only.
std::vector<Target> Targets(const Homes& homes, const VerbCaptions& captions, const std::string& program) {
    const auto exec = [program](const Verb& verb) {
        return DesktopExecProgram(program).value_or(std::string()) +
               (verb.option ? std::string(" ") + verb.option : "") + (verb.folders ? " %F" : " %f");
    };
    const auto command = [program](const Verb& verb) {
        return ShellQuote(program) + (verb.option ? std::string(" ") + verb.option : "") +
               (verb.folders ? " %F" : " %f");
    };
    std::vector<Target> targets;
    for (const Verb& verb : Verbs(captions)) {
        if (verb.serviceMenu) {
            targets.push_back({"Dolphin",
                               homes.data + "/kio/servicemenus/" + verb.serviceMenu,
                               {},
                               [=] {
                                   return ServiceMenu(kVerbMark, verb.caption,
                                                      verb.folders ? "all/all;" : "all/allfiles;", exec(verb));
                               },
                               0755});
        }
        // The script starts the program on each selected file that is one of the verb's names
        // (one program for each, as the Windows shell starts the verb once for each file); or,
        // for a verb on a whole selection, gathers the paths, quoted, and starts it once on all.
        std::string patterns = verb.names ? verb.names : "";
        for (char& c : patterns) c = c == ';' ? '|' : c;
        const std::string option = verb.option ? std::string(verb.option) + " " : "";
        const std::string start =
            verb.folders
                ? "selected=\nstart() {\n  quoted=$(printf '%sx' \"$1\" | sed \"s/'/'\\\\\\\\''/g\")\n"
                  "  selected=\"$selected '${quoted%x}'\"\n}\n"
                : "start() {\n  " + (verb.names ? "case ${1##*/} in " + patterns + ") " : std::string()) +
                      "\"$program\" " + option + "\"$1\" </dev/null &" + (verb.names ? " ;; esac" : "") + "\n}\n";
        const std::string finish = verb.folders ? "eval \"set -- $selected\"\nif [ $# -gt 0 ]; then \"$program\" " +
                                                      option + "\"$@\" </dev/null & fi\n"
                                                : std::string();
        const struct {
            const char* part;
            std::string folder;
        } scriptFolders[] = {{"GNOME Files", homes.data + "/nautilus/scripts"},
                             {"Nemo", homes.data + "/nemo/scripts"},
                             {"Caja", homes.config + "/caja/scripts"}};
        for (const auto& [part, folder] : scriptFolders) {
            targets.push_back({part,
                               folder + "/" + verb.caption,
                               {},
                               [=] { return VerbScript(kVerbMark, program, start, finish); },
                               0755});
        }
        const std::string conditions = verb.folders
                                           ? std::string("MimeTypes=all/all;\nSelectionCount=>0\n")
                                           : std::string("MimeTypes=all/allfiles;\n") +
                                                 (verb.names ? std::string("Basenames=") + verb.names + ";\n" : "") +
                                                 "SelectionCount==1\n";
        targets.push_back({"PCManFM-Qt",
                           homes.data + "/file-manager/actions/" + verb.actionName,
                           {},
                           [=] { return FileManagerAction(kVerbMark, verb.caption, conditions, exec(verb)); },
                           0644});
        targets.push_back({"Thunar", homes.config + "/Thunar/uca.xml", verb.thunarId,
                           [=] {
                               return ThunarAction(verb.thunarId, verb.caption, command(verb), ZORV_APP_ID,
                                                   verb.names ? verb.names : "*", verb.folders);
                           },
                           0644});
    }
    return targets;
}

// Whether a Thunar of the user's runs: a process of theirs named thunar.
bool ThunarRuns() {
    const auto close = [](DIR* folder) { ::closedir(folder); };
    const std::unique_ptr<DIR, decltype(close)> processes(::opendir("/proc"), close);
    if (!processes) return false;
    const uid_t user = ::getuid();
    while (const dirent* entry = ::readdir(processes.get())) {
        const std::string id = entry->d_name;
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat info {};
        if (::stat(("/proc/" + id).c_str(), &info) != 0 || info.st_uid != user) continue;
        const SmallFile name = ReadSmallFile({}, "/proc/" + id + "/comm", 64);
        if (name.bytes == "thunar\n" || name.bytes == "Thunar\n") return true;
    }
    return false;
}

// Thunar's uca.xml with our action put in or taken out, written back only when it changed; the
// problems, none when all went well.
// Without a file of the user's, Thunar reads the first one of the system's, so that one is the
// start: a new file holding only ours would hide the system's actions (Open Terminal Here...).
// The file made so carries the mark of that copy, and Remove takes it away while it is the copy.
VerbProblems ChangeThunarActions(const std::string& path, bool adding,
                                 const std::function<ThunarEdit(const std::string&)>& change, bool& changed) {
    constexpr const char* kPart = "Thunar";
    const auto problem = [&path](Kind kind, std::string reason = {}) {
        return VerbProblem{.kind = kind, .part = kPart, .path = path, .reason = std::move(reason)};
    };
    const FilePlace place = PlaceOf(kPart, path);
    if (place.problem) return {*place.problem};
    SmallFile current = ReadSmallFile(kPart, place.path, kThunarFileLimit);
    if (current.problem) return {*current.problem};
    if (!current.exists && !adding) return {};
    std::optional<std::string> copied;
    if (!current.exists) {
        for (const std::string& system : SystemConfigFolders()) {
            current = ReadSmallFile(kPart, system + "/Thunar/uca.xml", kThunarFileLimit);
            if (current.problem) return {*current.problem};
            if (current.exists) break;
        }
        copied = current.exists ? current.bytes : kThunarEmptyActions;
        current = SmallFile{};
    }
    const ThunarEdit edit = change(copied.value_or(current.bytes));
    if (!edit.encoding.empty()) return {problem(Kind::NotUtf8, edit.encoding)};
    if (!edit.problem.empty()) return {problem(Kind::NotWellFormed, edit.problem)};
    if (edit.documentType) return {problem(Kind::DocumentType)};
    VerbProblems problems;
    for (const std::string& name : edit.changed) problems.push_back(problem(Kind::ChangedByUser, name));

    std::string bytes = edit.file;
    bool removing = false;
    if (copied) {
        if (bytes == *copied) return problems;  // nothing of ours went in
        bytes = WithCopyMark(bytes, *copied);
    } else if (!adding) {
        const CopyMark mark = ReadCopyMark(bytes);
        removing = mark.asCopied && place.path == path;  // not a link to a file of the user's
        bytes = mark.file;
    }
    if (current.exists && bytes == current.bytes) return problems;
    // Another name (a hard link) would keep the old content beside a new file, and writing in
    // place could leave the file half-written.
    struct stat info {};
    if (current.exists && ::stat(place.path.c_str(), &info) == 0 && info.st_nlink > 1) {
        problems.push_back(problem(Kind::SeveralNames));
        return problems;
    }
    if (removing) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            problems.push_back(SystemProblem(kPart, path, errno));
            return problems;
        }
    } else if (auto failed = MakeFolders(kPart, path.substr(0, path.rfind('/')))) {
        problems.push_back(std::move(*failed));
        return problems;
    } else if (auto notWritten = ReplaceThroughLink(kPart, path, bytes)) {
        problems.push_back(std::move(*notWritten));
        return problems;
    }
    changed = true;
    return problems;
}

// Lets the desktop's cache of programs by file type see the change, where the tool is installed.
// A shell starts it and returns at once, so no window waits for it, and the system reaps it.
void RefreshDesktopDatabase(const std::string& applications) {
    const char* arguments[] = {"/bin/sh",
                               "-c",
                               "update-desktop-database --quiet \"$1\" >/dev/null 2>&1 </dev/null &",
                               "sh",
                               applications.c_str(),
                               nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, arguments[0], nullptr, nullptr, const_cast<char**>(arguments), environ) != 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// What Add and Remove did, target by target.
class Record {
public:
    void Note(std::optional<VerbProblem> problem) {
        if (!problem) {
            ++done_;
            return;
        }
        // A folder that cannot be made fails several targets in it: told once.
        for (const VerbProblem& noted : outcome_.problems) {
            if (noted.kind == problem->kind && noted.part == problem->part && noted.path == problem->path &&
                noted.reason == problem->reason) {
                return;
            }
        }
        outcome_.problems.push_back(std::move(*problem));
    }
    void ThunarChanged() { thunarChanged_ = true; }
    VerbOutcome Outcome() {
        outcome_.partly = done_ > 0 && !outcome_.problems.empty();
        outcome_.thunarRunning = thunarChanged_ && ThunarRuns();
        return std::move(outcome_);
    }

private:
    VerbOutcome outcome_;
    int done_ = 0;
    bool thunarChanged_ = false;
};

// The patterns an earlier version of the program gave an action of ours.
std::vector<std::string> ThunarFormerPatterns(const std::string& id) {
    if (id == kThunarListActionId) return {"*.md5;*.MD5;MD5SUMS;*.md5sum"};
    return {};
}

// The captions that an action of ours carries in any of these languages.
std::vector<std::string> ThunarNames(const std::string& id, const std::vector<VerbCaptions>& languages) {
    std::vector<std::string> names;
    for (const VerbCaptions& captions : languages) {
        for (const Verb& verb : Verbs(captions)) {
            if (verb.thunarId == id) names.push_back(verb.caption);
        }
    }
    return names;
}

// Our actions put into (or taken out of) Thunar's files: each file changed once, for all of them.
// `languages`: the captions in every language, which our actions may carry.
void ChangeThunarFiles(const std::vector<Target>& targets, bool adding, const std::vector<VerbCaptions>& languages,
                       Record& record) {
    std::set<std::string> paths;
    for (const Target& target : targets) {
        if (target.thunarId.empty() || !paths.insert(target.path).second) continue;
        bool changed = false;
        const VerbProblems problems = ChangeThunarActions(
            target.path, adding,
            [&](const std::string& file) {
                ThunarEdit edit;
                edit.file = file;
                std::vector<std::string> changedByUser;
                for (const Target& action : targets) {
                    if (action.path != target.path || action.thunarId.empty()) continue;
                    const ThunarActionOfOurs ours{action.thunarId, action.content(),
                                                  ThunarNames(action.thunarId, languages),
                                                  ThunarFormerPatterns(action.thunarId)};
                    edit = adding ? WithThunarAction(edit.file, ours) : WithoutThunarAction(edit.file, ours);
                    if (edit.Refused()) return edit;
                    changedByUser.insert(changedByUser.end(), edit.changed.begin(), edit.changed.end());
                }
                edit.changed = std::move(changedByUser);
                return edit;
            },
            changed);
        if (changed || problems.empty()) record.Note(std::nullopt);
        for (const VerbProblem& problem : problems) record.Note(problem);
        if (changed) record.ThunarChanged();
    }
}

// The entry under Open With that earlier versions wrote, taken away with the desktop's cache.
void RemoveOpenWithEntry(const Homes& homes, Record& record) {
    bool removed = false;
    const std::string applications = homes.data + "/applications";
    record.Note(RemoveOwnFile("Open With", applications + "/" + kOpenWithEntryName, true, &removed));
    if (removed) RefreshDesktopDatabase(applications);
}

VerbOutcome NoHome() {
    return {.problems = {VerbProblem{.kind = Kind::NoHome, .part = {}, .path = {}, .reason = {}}},
            .partly = false,
            .thunarRunning = false};
}

}  // namespace

std::optional<char32_t> CharacterTheVerbCannotCarry(const std::u16string& executable) {
    for (const char16_t c : executable) {
        if (DesktopEntryCannotCarry(c)) return c;
    }
    return std::nullopt;
}

VerbOutcome AddFileManagerVerb(const VerbCaptions& captions, const std::vector<VerbCaptions>& others,
                               const std::u16string& executable) {
    const std::optional<Homes> homes = UsersHomes();
    if (!homes) return NoHome();
    const std::string program = ToUtf8(executable);
    // The captions also name the scripts, so they must be plain file names.
    bool usable = DesktopExecProgram(program) && !CharacterTheVerbCannotCarry(executable);
    for (const Verb& verb : Verbs(captions)) usable = usable && IsPlainFileName(verb.caption);
    if (!usable) return {.problems = {SystemProblem({}, program, EINVAL)}, .partly = false, .thunarRunning = false};

    Record record;
    RemoveOpenWithEntry(*homes, record);
    const std::vector<Target> targets = Targets(*homes, captions, program);
    std::set<std::string> written;
    for (const Target& target : targets) {
        written.insert(target.path);
        if (target.thunarId.empty()) record.Note(WriteOwnFile(target.part, target.path, target.content(), target.mode));
    }
    std::vector<VerbCaptions> languages = others;
    languages.push_back(captions);
    ChangeThunarFiles(targets, true, languages, record);
    // The other language's files, which would start the program from where it was then.
    for (const VerbCaptions& other : others) {
        bool plain = true;
        for (const Verb& verb : Verbs(other)) plain = plain && IsPlainFileName(verb.caption);
        if (!plain) continue;
        for (const Target& target : Targets(*homes, other, program)) {
            if (written.insert(target.path).second) record.Note(RemoveOwnFile(target.part, target.path, true));
        }
    }
    return record.Outcome();
}

VerbOutcome RemoveFileManagerVerb(const std::vector<VerbCaptions>& captions) {
    const std::optional<Homes> homes = UsersHomes();
    if (!homes) return NoHome();
    Record record;
    RemoveOpenWithEntry(*homes, record);
    std::set<std::string> removed;
    std::vector<Target> thunar;
    for (const VerbCaptions& pair : captions) {
        bool plain = true;
        for (const Verb& verb : Verbs(pair)) plain = plain && IsPlainFileName(verb.caption);
        if (!plain) continue;
        for (Target& target : Targets(*homes, pair, {})) {
            if (!removed.insert(target.path + '\n' + target.thunarId).second) continue;
            if (target.thunarId.empty()) {
                record.Note(RemoveOwnFile(target.part, target.path, false));
            } else {
                thunar.push_back(std::move(target));
            }
        }
    }
    ChangeThunarFiles(thunar, false, captions, record);
    return record.Outcome();
}

}  // namespace platform
