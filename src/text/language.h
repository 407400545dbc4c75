// SPDX-License-Identifier: MIT
// The one rule that picks Swedish or English, and the choice of a text of a pair by it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "text/texts.h"

// The leftmost "/SWEDISH" or "/ENGLISH" argument, in any case, decides; without one,
// the locale does (Swedish only for 1053, Swedish as used in Sweden).
bool IsSwedish();
bool IsSwedishFor(const QStringList& arguments, int localeIdentifier);
// "/SWEDISH" or "/ENGLISH" in any case: the language rule reads them, and they are never files.
bool IsLanguageSwitch(const QString& argument);
// The leftmost switch among the arguments: true for /SWEDISH, false for /ENGLISH, none without one.
std::optional<bool> LanguageSwitchOf(const QStringList& arguments);
// The switch of the program's command line, which IsSwedish weighs before the locale: main sets
// it once from the parsed command line (tests set their own); none until then.
void SetLanguageSwitch(std::optional<bool> swedish);

QString ChooseText(bool flag, const QString& first, const QString& second);
// The Swedish text of the pair when `flag` is true, else the English one.
QString ChooseText(bool flag, const TextPair& pair);
bool TextEquals(const QString& a, const QString& b, bool caseSensitive);
