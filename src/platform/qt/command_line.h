// SPDX-License-Identifier: MIT
// The program's command-line arguments, numbered from 1 (ParamCount, ParamStr).
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The arguments after the program's own path, exactly as given. Read them before QApplication
// exists: it removes its own options (-style, -platform, ...) from argv.
QStringList ArgumentsAsGiven(int argc, char** argv);

// The arguments after the program's own path; main() hands them over once at start.
void SetCommandLine(const QStringList& argumentsAfterProgram);
int ParamCount();
QString ParamStr(int index);  // 1 to ParamCount(); empty outside that range

}  // namespace platform
