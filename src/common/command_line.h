// SPDX-License-Identifier: MIT
// The program's command line, parsed once at start (main) and handed to every part that needs
// it: the language, the window's first file, the list to check and how.
//
// The options are md5sum's, parsed as getopt_long parses them (options and operands in any
// order, "--" ends the options, a long option may be shortened to any unique prefix, short ones
// may be joined as in -cw), so that a script written for md5sum -c runs unchanged. "/SWEDISH" and
// "/ENGLISH", in any case and anywhere, choose the language and are taken out first. Qt's own
// options for the window (-style, -platform, ...) are passed over when no list is checked.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "digest/checksum_format.h"

struct CheckOptions {
    bool ignoreMissing = false;  // a missing file is neither printed nor counted
    bool quiet = false;          // no line for a file that is OK
    bool status = false;         // nothing printed; the exit status tells
    bool warn = false;           // a line on standard error for each improper line
    bool strict = false;         // an improper line makes the exit status 1
};

struct SumOptions {
    ChecksumLineStyle style;  // -b, -t, --tag, -z
    bool recursive = false;   // -r: folders walked
};

struct CommandLine {
    enum class Task {
        Window,       // the main window; the first operand that names an existing file is digested
        Help,
        Version,
        Check,        // --check: the operands are lists ("-" and none: standard input)
        CheckWindow,  // --check-window LIST: the window that checks a list
        Sum,          // --sum: the operands' lines of a checksum list, as md5sum prints them
        SumWindow,    // --sum-window NAME...: the window that makes the list of a folder or a selection
        Refused,      // a wrong option: `refusal` says why, then the program exits with status 1
    };
    Task task = Task::Window;
    std::optional<bool> swedish;  // the leftmost /SWEDISH or /ENGLISH, if one is given
    QStringList operands;
    QString checkWindowList;
    CheckOptions check;
    SumOptions sum;
    // What md5sum would say, in the program's language: "unrecognized option '--x'", ...
    QString refusal;
};

// Parses the arguments after the program's path; the locale (platform::LocaleIdentifier) chooses
// the language of a refusal when the arguments do not.
CommandLine ParseCommandLine(const QStringList& arguments, int localeIdentifier);

// The program's command line: main() sets it once at start (tests set their own).
void SetCommandLine(const QStringList& argumentsAfterProgram);
const CommandLine& ProgramCommandLine();
