// SPDX-License-Identifier: MIT
#include "private_home.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace {

// Makes a fresh folder, points the home variables at folders inside it and deletes the whole tree
// when the program ends. UsePrivateHome builds the one instance on its first call and returns the
// same path afterwards, so that call must come before any code that reads these variables.
class PrivateHome {
public:
    PrivateHome() {
        const char* temporary = std::getenv("TMPDIR");
        // An unset, empty or relative TMPDIR falls back to /tmp, so the homes are always absolute
        // paths.
        std::string pattern = std::string(temporary && temporary[0] == '/' ? temporary : "/tmp") + "/zorv-home-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
        const struct {
            const char* variable;
            const char* folder;
        } homes[] = {{"HOME", ""},
                     {"XDG_CONFIG_HOME", "/.config"},
                     {"XDG_DATA_HOME", "/.local/share"},
                     {"XDG_STATE_HOME", "/.local/state"},
                     {"XDG_CACHE_HOME", "/.cache"},
                     {"XDG_CONFIG_DIRS", "/system-config"}};
        for (const auto& [variable, folder] : homes) {
            const std::string value = path_ + folder;
            std::filesystem::create_directories(value);
            ::setenv(variable, value.c_str(), 1);
        }
    }
    ~PrivateHome() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

const std::string& UsePrivateHome() {
    static const PrivateHome home;
    return home.path();
}
