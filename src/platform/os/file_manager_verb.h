// SPDX-License-Identifier: MIT
// The verb in the file manager's context menu of every file, which starts this program on it.
// Linux: a desktop entry offered under Open With, a KDE Dolphin service menu, scripts for GNOME
// Files, Nemo and Caja, an action in the file-manager actions format (PCManFM-Qt) and Thunar's
// custom action, under $XDG_DATA_HOME and $XDG_CONFIG_HOME. Windows: the keys *\shell\MD5 and
// *\shell\MD5\command under HKEY_CLASSES_ROOT.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/outcome.h"

namespace platform {

// Writes (or overwrites) the verb. `caption` may mark its access key with '&'; files named after
// `otherCaptions` (the verb's caption in the other language) are taken away. A failure carries
// the system's reason; what was written before the failure stays.
Outcome AddFileManagerVerb(const std::u16string& caption, const std::vector<std::u16string>& otherCaptions,
                           const std::u16string& executable);
// Removes whatever the verb left under any of `captions`; nothing to remove is success.
Outcome RemoveFileManagerVerb(const std::vector<std::u16string>& captions);
// The first character of the program's path that the verb cannot carry, if there is one
// (Linux: '=', '%' and control characters, which desktop entries and KIO cannot take back).
std::optional<char32_t> CharacterTheVerbCannotCarry(const std::u16string& executable);

#if !defined(_WIN32)
// The executable as one argument of a desktop entry's Exec key, with the quoting of the desktop
// entry specification and the string escaping of its values; nothing for a path it cannot hold.
std::optional<std::string> DesktopExecProgram(const std::string& executable);
// The text in single quotes for a POSIX shell.
std::string ShellQuote(const std::string& text);
#endif

}  // namespace platform
