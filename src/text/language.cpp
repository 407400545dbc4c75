// SPDX-License-Identifier: MIT
#include "text/language.h"

#include <atomic>

#include "text/text_helpers.h"
#include "platform/os/user_locale.h"

namespace {
const QString kSwedishSwitch = QStringLiteral("/SWEDISH");
const QString kEnglishSwitch = QStringLiteral("/ENGLISH");

// -1: no switch, 0: /ENGLISH, 1: /SWEDISH. Atomic because a list check's workers pick texts too.
std::atomic<int> languageSwitch{-1};
}  // namespace

bool IsLanguageSwitch(const QString& argument) {
    return TextEquals(argument, kSwedishSwitch, false) || TextEquals(argument, kEnglishSwitch, false);
}

std::optional<bool> LanguageSwitchOf(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // The first switch ends the search, so /english before /SWEDISH gives false.
        if (IsLanguageSwitch(argument)) return TextEquals(argument, kSwedishSwitch, false);
    }
    return std::nullopt;
}

bool IsSwedishFor(const QStringList& arguments, int localeIdentifier) {
    // The locale counts only when no switch is given; Swedish as used in Finland (2077) then gives
    // English.
    return LanguageSwitchOf(arguments).value_or(localeIdentifier == platform::kLocaleSwedishSweden);
}

void SetLanguageSwitch(std::optional<bool> swedish) { languageSwitch = swedish ? static_cast<int>(*swedish) : -1; }

bool IsSwedish() {
    // Read once, so both tests below see the same value even if another thread stores a new one in
    // between.
    const int given = languageSwitch;
    return given >= 0 ? given == 1 : platform::LocaleIdentifier() == platform::kLocaleSwedishSweden;
}

QString ChooseText(bool flag, const QString& first, const QString& second) { return flag ? first : second; }

QString ChooseText(bool flag, const TextPair& pair) {
    // The pair's Swedish text goes first, so `flag` must mean Swedish here, as IsSwedish returns
    // it.
    return ChooseText(flag, pair.swedish.toString(), pair.english.toString());
}

bool TextEquals(const QString& a, const QString& b, bool caseSensitive) {
    // Folding works per code unit, so "ß" and "SS" stay different.
    return caseSensitive ? a == b : UpperText(a) == UpperText(b);
}
