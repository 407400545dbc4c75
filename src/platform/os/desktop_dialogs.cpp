// SPDX-License-Identifier: MIT
#include "platform/os/desktop_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Empty parts are dropped: "a;;b;" split at the semicolon gives a and b.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

std::string Lower(std::string text) {
    // tolower is undefined for most negative values, so each char goes in as unsigned.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The value of `key` in a .portal file, "" when it has none.
std::string PortalValue(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Only a line that starts with the key and = matches: for UseIn, the line UseIn=gnome
        // gives gnome, the text from position 6. A file that cannot be opened yields no lines and
        // so an empty value.
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

}  // namespace

bool PortalOffersFileChooser(const std::string& currentDesktop, const std::vector<std::string>& dataFolders) {
    // Both sides are lowered before they are compared, so ubuntu:GNOME matches a backend with
    // UseIn=gnome.
    std::vector<std::string> desktops = Split(Lower(currentDesktop), ':');
    bool service = false;
    bool chooser = false;
    for (const std::string& folder : dataFolders) {
        std::error_code error;
        const std::string servicePath = folder + "/dbus-1/services/org.freedesktop.portal.Desktop.service";
        // Both flags add up over the folders, so the service and the backend may lie in different
        // ones.
        service = service || std::filesystem::exists(servicePath, error);
        // With an error code given, a missing folder makes an empty loop instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/xdg-desktop-portal/portals", error)) {
            if (entry.path().extension() != ".portal") continue;
            const auto interfaces = Split(PortalValue(entry.path(), "Interfaces"), ';');
            const bool chooses = std::find(interfaces.begin(), interfaces.end(),
                                           "org.freedesktop.impl.portal.FileChooser") != interfaces.end();
            if (!chooses) continue;
            for (const std::string& usedIn : Split(Lower(PortalValue(entry.path(), "UseIn")), ';')) {
                chooser = chooser || std::find(desktops.begin(), desktops.end(), usedIn) != desktops.end();
            }
        }
    }
    return service && chooser;
}

std::string DesktopPlatformTheme(const std::string& chosenTheme, const std::string& currentDesktop,
                                 bool portalFileChooser) {
    if (!chosenTheme.empty() || currentDesktop.empty() || !portalFileChooser) return {};
    return "xdgdesktopportal";
}

void PreferDesktopFileDialogs() {
#if !defined(_WIN32)
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    const std::string desktop = variable("XDG_CURRENT_DESKTOP");
    std::string dataFolders = variable("XDG_DATA_DIRS");
    if (dataFolders.empty()) dataFolders = "/usr/local/share:/usr/share";
    const bool portal = !desktop.empty() && PortalOffersFileChooser(desktop, Split(dataFolders, ':'));
    const std::string theme = DesktopPlatformTheme(variable("QT_QPA_PLATFORMTHEME"), desktop, portal);
    // Reached only when the variable was unset or empty, because DesktopPlatformTheme returns
    // nothing for a chosen theme; the overwrite flag 1 is needed to replace one that is set but
    // empty.
    if (!theme.empty()) ::setenv("QT_QPA_PLATFORMTHEME", theme.c_str(), 1);
#endif
}

}  // namespace platform
