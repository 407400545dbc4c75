// SPDX-License-Identifier: MIT
// The script that GNOME Files, Nemo and Caja run from their Scripts menu. Linux only.
#pragma once

#include <string>

namespace platform {

// The script: `mark` on its second line, `program` its program, and `start` the shell function
// start() that it calls with each selected file's path, with $program set; then `finish`, the
// lines that end it (empty when start() did all).
std::string VerbScript(const std::string& mark, const std::string& program, const std::string& start,
                       const std::string& finish);

}  // namespace platform
