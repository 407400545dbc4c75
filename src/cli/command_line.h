// SPDX-License-Identifier: MIT
// The program's command line, parsed once by main() and handed down as a value: the language,
// the window's arguments, the lists to check and how, and what Qt is given.
//
// Two rules, and the command line itself says which holds. It asks for a command-line mode when
// an argument before "--" is --check, --sum, --check-window, --sum-window, --help or --version,
// written whole, shortened to a start that only these options have (--che, --sum-w), or with its
// value joined (--check-window=LIST); or when it is a group of the short letters b, c, h, r, t,
// v, w and z that holds c, h or v (-c, -cw, -h). Then md5sum's options hold, parsed as
// getopt_long parses them (options and operands in any order, "--" ends the options, a long
// option may be shortened to any unique prefix, short ones may be joined), so that a script
// written for md5sum runs unchanged, and a wrong one is refused in md5sum's words.
//
// Every other command line opens the main window, which takes its arguments as they are: the
// first that names an existing file is digested, and every other is passed over without a word,
// so that "-x a.txt", "-c.txt" or a file named "-reverse" are the window's. Qt's own options
// (-style NAME, -reverse, ...) before "--" are given to Qt, but never an argument that names an
// existing file. "/SWEDISH" and "/ENGLISH", in any case and anywhere, choose the language and
// are neither options nor names.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "algorithms/digest_algorithm.h"
#include "jobs/checksum_format.h"

struct CheckOptions {
    // -a ALGO: every line is of this algorithm, read as cksum -a ALGO --check reads it; without
    // it a tag names a line's algorithm, and the list's name or the digest's length an untagged one's.
    std::optional<DigestAlgorithm> algorithm;
    bool ignoreMissing = false;  // a missing file is neither printed nor counted
    bool quiet = false;          // no line for a file that is OK
    bool status = false;         // nothing printed; the exit status tells
    bool warn = false;           // a line on standard error for each improper line
    bool strict = false;         // an improper line makes the exit status 1
};

struct SumOptions {
    DigestKind kind;          // -a ALGO and, for BLAKE2b, -l BITS; MD5 without them
    bool algorithmGiven = false;
    ChecksumLineStyle style;  // -b, -t, --tag, -z
    bool recursive = false;   // -r: folders walked
};

struct CommandLine {
    enum class Task {
        Window,       // the main window; `operands` are every argument, as given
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
    QStringList qtArguments;  // what QApplication is given after the program's path
    QString checkWindowList;
    CheckOptions check;
    SumOptions sum;
    // What md5sum would say, in the program's language: "unrecognized option '--x'", ...
    QString refusal;
    // Whether "Try 'zorv-md5 --help'..." follows it (not after -l's words, as for b2sum).
    bool refusalTriesHelp = true;
};

// Parses the arguments after the program's path; the locale (platform::LocaleIdentifier) chooses
// the language of a refusal when the arguments do not.
CommandLine ParseCommandLine(const QStringList& arguments, int localeIdentifier);
