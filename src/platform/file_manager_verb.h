// The verb in the file manager's context menu of every file, which starts this program on it.
// Linux: a desktop entry offered under Open With, a KDE service menu and a GNOME Files script,
// under $XDG_DATA_HOME. Windows: the keys *\shell\MD5 and *\shell\MD5\command under HKEY_CLASSES_ROOT.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Writes (or overwrites) the verb. `caption` may mark its access key with '&'. On failure returns
// false with the system's reason; what was written before the failure stays.
bool AddFileManagerVerb(const std::u16string& caption, const std::u16string& executable, std::string* reason);
// Removes whatever the verb left; nothing to remove is success.
bool RemoveFileManagerVerb(std::string* reason);

#if !defined(_WIN32)
// The executable as one argument of a desktop entry's Exec key, with the quoting of the desktop
// entry specification and the string escaping of its values; nothing for a path it cannot hold.
std::optional<std::string> DesktopExecProgram(const std::string& executable);
// The text in single quotes for a POSIX shell.
std::string ShellQuote(const std::string& text);
#endif

}  // namespace platform
