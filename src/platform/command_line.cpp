/*
 * Keeps the program's arguments in one list, empty until SetCommandLine fills it; ParamStr counts
 * from 1 and answers other indexes with an empty string.
 */
#include "command_line.h"

namespace platform {
namespace {
QStringList& Arguments() {
    static QStringList arguments;
    return arguments;
}
}  // namespace

void SetCommandLine(const QStringList& argumentsAfterProgram) { Arguments() = argumentsAfterProgram; }

int ParamCount() { return static_cast<int>(Arguments().size()); }

QString ParamStr(int index) { return index >= 1 && index <= ParamCount() ? Arguments().at(index - 1) : QString(); }

}  // namespace platform
