// SPDX-License-Identifier: MIT
// The program's command-line arguments as the system gives them, and the argv that QApplication
// is given; cli/command_line.h parses them and decides which are Qt's.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

// The arguments after the program's own path, exactly as given. Read them before QApplication
// exists: it removes its own options (-style, -platform, ...) from argv.
QStringList ArgumentsAsGiven(int argc, char** argv);

// An argv of the program's path and the given arguments in the system's encoding, for
// QApplication, which keeps a reference to the count: it must outlive the application.
class ArgumentsForQt {
public:
    ArgumentsForQt(const char* program, const QStringList& arguments);
    ArgumentsForQt(const ArgumentsForQt&) = delete;
    ArgumentsForQt& operator=(const ArgumentsForQt&) = delete;

    int& Count() { return count_; }
    char** Values() { return pointers_.data(); }

private:
    std::vector<QByteArray> bytes_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

}  // namespace platform
