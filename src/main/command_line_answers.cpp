// SPDX-License-Identifier: MIT
#include "main/command_line_answers.h"

#include "common/language.h"
#include "common/texts.h"

// Arguments are tried in order and the first match returns, so "-v --help" gives the version line.
// Matches are exact and case-sensitive; other arguments are passed over.
std::optional<QString> CommandLineAnswer(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return ChooseText(IsSwedish(), texts::kUsage);
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            return texts::kVersionLine.toString();
        }
    }
    return std::nullopt;
}
