// SPDX-License-Identifier: MIT
// The one rule that picks Swedish or English, and the four bilingual message boxes.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "common/texts.h"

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

// An empty caption (and for ConfirmBox an empty text) is replaced by the language's default.
void InfoBox(QWidget* owner, const QString& text, const QString& caption);
void ErrorBox(QWidget* owner, const QString& text, const QString& caption);
void AboutBox(QWidget* owner, const QString& text, const QString& caption);
// True only when the user answered Yes; Escape answers No.
bool ConfirmBox(QWidget* owner, const QString& text, const QString& caption);
