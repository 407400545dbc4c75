// SPDX-License-Identifier: MIT
// The verb's desktop entries: Dolphin's service menu and the file-manager actions format that
// PCManFM-Qt reads. Linux only.
#pragma once

#include <string>

namespace platform {

// A character that a desktop entry's Exec key cannot carry back to the program as it was.
bool DesktopEntryCannotCarry(char32_t c);

// The string escaping of desktop entry values.
std::string EscapeDesktopValue(const std::string& text);

// A KDE service menu of one action, `name`, shown for `mimeTypes` ("all/allfiles;" for files,
// "all/all;" for files and folders).
std::string ServiceMenu(const std::string& mark, const std::string& name, const std::string& mimeTypes,
                        const std::string& exec);

// An action in the file-manager actions format with one profile: `conditions` are the profile's
// lines that say where it is offered (MimeTypes=, Basenames=, SelectionCount=), each ended by a
// line break; %f in `command` becomes the path quoted for the shell-like parse of the whole line.
std::string FileManagerAction(const std::string& mark, const std::string& name, const std::string& conditions,
                              const std::string& command);

}  // namespace platform
