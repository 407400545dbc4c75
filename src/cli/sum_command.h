// SPDX-License-Identifier: MIT
// zorv-md5 --sum [-b] [--tag] [-z] [-r] NAME...: a checksum list of files (and, with -r, of
// whole folders) on standard output, line for line as md5sum writes it, without a window.
#pragma once

#include <QStringList>

#include <cstdio>

#include "cli/command_line.h"

// Prints the lines for `names` ("-" and none: standard input) and returns the exit status: 1
// when a file could not be read or a line not written, else 0. Each line is written as its file
// is done, so an interrupted run keeps what it finished.
int SumCommand(const SumOptions& options, const QStringList& names, std::FILE* out = stdout, std::FILE* err = stderr);
