// SPDX-License-Identifier: MIT
// zorv-md5 --check LIST...: the files of checksum lists checked without a window or a display,
// as md5sum -c checks them, with the same lines and exit status (in English word for word; in
// Swedish where the program's language is Swedish), many files at once.
#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

// The exit status of the check the arguments (after the program's path) ask for (--check or -c,
// with --quiet or --status, and the lists; none means standard input), or nothing when they ask
// for none.
std::optional<int> ListCheckCommand(const QStringList& arguments, std::FILE* out = stdout, std::FILE* err = stderr);
