// SPDX-License-Identifier: MIT
// The verb in the file manager's context menu of every file, which starts this program on it.
// Linux: a KDE Dolphin service menu, scripts for GNOME Files, Nemo and Caja, an action in the
// file-manager actions format (PCManFM-Qt) and Thunar's custom action, under $XDG_DATA_HOME and
// $XDG_CONFIG_HOME; every file carries a mark, and only marked files are ever replaced or
// removed. Windows: the keys *\shell\MD5 and *\shell\MD5\command under HKEY_CLASSES_ROOT.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Why one file manager's part of the verb could not be written or removed.
struct VerbProblem {
    enum class Kind {
        System,           // the system's reason is in `reason`
        NotARegularFile,  // a folder, FIFO or device stands at the file's name, or a link leads to one
        DanglingLink,     // a symbolic link at the file's name leads to nothing
        TooLarge,         // the file is larger than such a file can sensibly be
        NotWellFormed,    // Thunar's uca.xml: not well-formed XML with a root <actions>; `reason` says where
        NotUtf8,          // Thunar's uca.xml: written in another encoding, named in `reason`
        NotOurs,          // a file of that name that the verb did not write
        NoHome,           // HOME is not set (nor the XDG homes), so there is nowhere to write
        DocumentType,     // Thunar's uca.xml: its document type declares entities or names a DTD
        SeveralNames,     // the file has other names too (hard links), which a new file would part from it
        ChangedByUser,    // Thunar's uca.xml: an action of ours is no longer as written; `reason` is its name
    };
    Kind kind;
    std::string part;    // the file manager, as its users know it ("Thunar"); empty for NoHome
    std::string path;    // the file concerned, as bytes
    std::string reason;  // for System, NotWellFormed, NotUtf8 and ChangedByUser
};
using VerbProblems = std::vector<VerbProblem>;

// What Add or Remove did.
struct VerbOutcome {
    // Every part that failed; empty when all went well. Each part is tried whatever the others did.
    VerbProblems problems;
    // Some part was written or removed (or had nothing to remove) while others failed.
    bool partly = false;
    // Thunar's actions were changed while a Thunar of the user runs: it reads them at its start
    // only, and writes its own list back over them when its editor of actions is used.
    bool thunarRunning = false;
};

// The verbs' captions in one language ('&' may mark the access key): the one on every file; the
// one on checksum lists (*.md5, *.MD5, MD5SUMS, *.md5sum), which opens the list's window; and the
// one on any selection of files and folders, which makes a list of them (Linux; the Windows side
// has the first only).
struct VerbCaptions {
    std::u16string file;
    std::u16string list;
    std::u16string makeList;
};

// Writes (or overwrites) the verbs. Files named after `others` (the captions in the other
// language) are taken away.
VerbOutcome AddFileManagerVerb(const VerbCaptions& captions, const std::vector<VerbCaptions>& others,
                                const std::u16string& executable);
// Removes whatever the verbs left under any of `captions`; nothing to remove is success.
VerbOutcome RemoveFileManagerVerb(const std::vector<VerbCaptions>& captions);
// The first character of the program's path that the verb cannot carry, if there is one
// (Linux: '=', '%', control characters, which desktop entries and KIO cannot take back, and a
// byte that is not UTF-8, held as a lone surrogate U+DC80..U+DCFF).
std::optional<char32_t> CharacterTheVerbCannotCarry(const std::u16string& executable);

#if !defined(_WIN32)
// The executable as one argument of a desktop entry's Exec key, with the quoting of the desktop
// entry specification and the string escaping of its values; nothing for a path it cannot hold.
std::optional<std::string> DesktopExecProgram(const std::string& executable);
// The text in single quotes for a POSIX shell.
std::string ShellQuote(const std::string& text);
#endif

}  // namespace platform
