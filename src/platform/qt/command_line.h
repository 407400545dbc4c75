// SPDX-License-Identifier: MIT
// The program's command-line arguments as the system gives them; common/command_line.h parses them.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The arguments after the program's own path, exactly as given. Read them before QApplication
// exists: it removes its own options (-style, -platform, ...) from argv.
QStringList ArgumentsAsGiven(int argc, char** argv);

}  // namespace platform
