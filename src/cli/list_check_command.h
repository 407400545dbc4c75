// SPDX-License-Identifier: MIT
// zorv-md5 --check [OPTION]... [LIST]...: the files of checksum lists checked without a window or
// a display, as md5sum -c checks them, with the same lines, diagnostics and exit status (in
// English word for word; in Swedish where the program's language is Swedish), many files at once.
// Names in a list are taken from the current folder, as md5sum takes them.
#pragma once

#include <QStringList>

#include <cstdio>
#include <string>

#include "cli/command_line.h"

// The exit status of checking the lists ("-": standard input), as md5sum -c gives it. Each line
// is written as soon as it and those before it are known, so that an interrupted check loses
// nothing it finished; a failed write is told at the end ("write error: ...") with status 1.
int ListCheckCommand(const QStringList& lists, const CheckOptions& options, std::FILE* out = stdout,
                     std::FILE* err = stderr);
