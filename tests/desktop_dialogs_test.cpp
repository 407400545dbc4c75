// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/desktop_dialogs.h"

namespace {

// A data folder of its own, holding portal backends and, when asked, the portal service.
class PortalFolder : public ::testing::Test {
protected:
    // The process id in the name keeps test programs running at the same time apart. Both
    // subfolders are made here because Write opens an ofstream, which creates a file but no
    // missing directory.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("zorv-md5-portals-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "xdg-desktop-portal/portals");
        std::filesystem::create_directories(folder_ / "dbus-1/services");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void Write(const std::string& relative, const std::string& content) { std::ofstream(folder_ / relative) << content; }
    // The lists go into the file as given, so the caller separates entries with semicolons:
    // "sway;wlroots" becomes the line UseIn=sway;wlroots.
    void Backend(const std::string& name, const std::string& interfaces, const std::string& useIn) {
        Write("xdg-desktop-portal/portals/" + name + ".portal",
              "[portal]\nDBusName=org.freedesktop.impl.portal.desktop." + name + "\nInterfaces=" + interfaces +
                  "\nUseIn=" + useIn + "\n");
    }
    void Service() { Write("dbus-1/services/org.freedesktop.portal.Desktop.service", "[D-BUS Service]\n"); }
    // The first data folder does not exist, so each expected yes also shows that a missing folder
    // does not end the search.
    bool Offers(const std::string& desktop) { return platform::PortalOffersFileChooser(desktop, {"/nonexistent", folder_}); }

    std::filesystem::path folder_;
};

const std::string kChooser = "org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.FileChooser;";

TEST_F(PortalFolder, AFileChooserBackendForTheDesktopAndTheServiceAreNeeded) {
    // UseIn is lower case here while the test asks for "GNOME", so the match has to ignore case.
    Backend("gnome", kChooser, "gnome");
    Backend("kde", kChooser, "KDE");
    Backend("wlr", "org.freedesktop.impl.portal.Screenshot;", "sway;wlroots");
    // This must come before Service(): the backend files are already there, and only the service
    // file is lacking.
    EXPECT_FALSE(Offers("GNOME")) << "no portal service";
    Service();
    EXPECT_TRUE(Offers("GNOME"));
    // The desktop may be a colon-separated list, and one matching entry is enough: "ubuntu" has no
    // backend, "GNOME" has.
    EXPECT_TRUE(Offers("ubuntu:GNOME"));
    EXPECT_TRUE(Offers("KDE"));
    EXPECT_FALSE(Offers("sway")) << "its backend has no file chooser";
    EXPECT_FALSE(Offers("XFCE")) << "no backend for it";
    EXPECT_FALSE(Offers(""));
}

TEST(DesktopPlatformTheme, OnlyOnADesktopWithAPortalAndNoThemeOfTheUsers) {
    const struct {
        const char* chosen;
        const char* desktop;
        bool portal;
        const char* expected;
    } cases[] = {
        {"", "GNOME", true, "xdgdesktopportal"},
        {"", "KDE", true, "xdgdesktopportal"},
        {"gtk3", "GNOME", true, ""},  // the user's own choice
        {"", "", true, ""},           // no desktop: Qt's own dialog
        {"", "XFCE", false, ""},      // no portal: Qt's choice (GTK's dialog where its theme is)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DesktopPlatformTheme(c.chosen, c.desktop, c.portal), c.expected)
            << c.chosen << " / " << c.desktop << " / " << c.portal;
    }
}

}  // namespace
