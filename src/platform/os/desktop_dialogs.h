// SPDX-License-Identifier: MIT
// The desktop's own file dialog on Linux. Qt's own theme opens Qt's widget dialog; on a desktop
// whose xdg desktop portal offers a file chooser (GNOME's, KDE's and others), Qt's portal theme
// opens the desktop's dialog instead, with the user's bookmarks and language, and hands the
// chosen file back as a URI that keeps every byte of its name.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Asks Qt for its portal theme where that gives the desktop's dialog. Call before the
// application object exists. A theme the user chose (QT_QPA_PLATFORMTHEME) stays; without a
// desktop or a portal file chooser Qt's own choice stays (the GTK dialog on GTK desktops where
// Qt's GTK theme is installed). Does nothing on Windows, whose dialog is always the system's.
void PreferDesktopFileDialogs();

// Whether a portal backend that offers the file chooser is installed for one of the desktops
// of XDG_CURRENT_DESKTOP (colon-separated), along with the portal service itself, under the
// data folders (XDG_DATA_DIRS).
bool PortalOffersFileChooser(const std::string& currentDesktop, const std::vector<std::string>& dataFolders);

// The platform theme to ask Qt for, or "" to leave Qt's choice alone.
std::string DesktopPlatformTheme(const std::string& chosenTheme, const std::string& currentDesktop,
                                 bool portalFileChooser);

}  // namespace platform
