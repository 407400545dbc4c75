// SPDX-License-Identifier: MIT
// Tests never touch the home of whoever runs them: every test program calls UsePrivateHome
// first, which points HOME and every XDG home into a fresh temporary folder of its own, and
// the system's configuration folders (XDG_CONFIG_DIRS) into an empty one.
#pragma once

#include <string>

// The private home's path; the folder is removed when the program ends.
const std::string& UsePrivateHome();
