// SPDX-License-Identifier: MIT
// The command line's questions that the program answers on standard output without a window:
// --help (-h) and --version (-v), in the program's language.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The answer to the first such question among the arguments, if one is asked.
std::optional<QString> CommandLineAnswer(const QStringList& arguments);
