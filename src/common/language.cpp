// SPDX-License-Identifier: MIT
#include "common/language.h"

#include "common/command_line.h"

#include "common/text_helpers.h"
#include "platform/os/user_locale.h"
#include "platform/qt/message_box.h"

namespace {
// Decides between Swedish and English and shows message boxes in the chosen language. A switch
// among the arguments wins over the locale, and IsSwedish takes that answer from the parsed
// command line, so SetCommandLine has to run before any text is chosen. The boxes fill in missing
// captions and label their buttons through the same rule, then leave the display to
// platform::ShowMessageBox.
const QString kSwedishSwitch = QStringLiteral("/SWEDISH");
const QString kEnglishSwitch = QStringLiteral("/ENGLISH");
}  // namespace

bool IsLanguageSwitch(const QString& argument) {
    return TextEquals(argument, kSwedishSwitch, false) || TextEquals(argument, kEnglishSwitch, false);
}

bool IsSwedishFor(const QStringList& arguments, int localeIdentifier) {
    for (const QString& argument : arguments) {
        // Returns at the first switch found, so /english followed by /SWEDISH gives English.
        if (IsLanguageSwitch(argument)) return TextEquals(argument, kSwedishSwitch, false);
    }
    return localeIdentifier == platform::kLocaleSwedishSweden;
}

bool IsSwedish() {
    // The stored choice may be false, meaning English was asked for; the locale counts only when
    // no choice is stored at all.
    return ProgramCommandLine().swedish.value_or(platform::LocaleIdentifier() == platform::kLocaleSwedishSweden);
}

QString ChooseText(bool flag, const QString& first, const QString& second) { return flag ? first : second; }

QString ChooseText(bool flag, const TextPair& pair) {
    return ChooseText(flag, pair.swedish.toString(), pair.english.toString());
}

bool TextEquals(const QString& a, const QString& b, bool caseSensitive) {
    // Both sides go through UpperText, so the case of either one does not matter.
    return caseSensitive ? a == b : UpperText(a) == UpperText(b);
}

namespace {

// Works for any text with a default, and ConfirmBox uses it for its question as well.
QString CaptionOrDefault(const QString& caption, const TextPair& fallback) {
    return caption.isEmpty() ? ChooseText(IsSwedish(), fallback) : caption;
}

// Built anew for each box, so the labels follow the language in force when it is shown. The order
// is OK, Yes, No.
platform::MessageBoxButtonTexts ButtonTexts() {
    return {ChooseText(IsSwedish(), texts::kOkButton), ChooseText(IsSwedish(), texts::kYesButton),
            ChooseText(IsSwedish(), texts::kNoButton)};
}

}  // namespace

void InfoBox(QWidget* owner, const QString& text, const QString& caption) {
    platform::ShowMessageBox(owner, text, CaptionOrDefault(caption, texts::kInformationCaption),
                             QMessageBox::Information, QMessageBox::Ok, ButtonTexts());
}

void ErrorBox(QWidget* owner, const QString& text, const QString& caption) {
    platform::ShowMessageBox(owner, text, CaptionOrDefault(caption, texts::kErrorCaption), QMessageBox::Critical,
                             QMessageBox::Ok, ButtonTexts());
}

void AboutBox(QWidget* owner, const QString& text, const QString& caption) {
    platform::ShowMessageBox(owner, text, CaptionOrDefault(caption, texts::kAboutCaption), QMessageBox::Information,
                             QMessageBox::Ok, ButtonTexts());
}

bool ConfirmBox(QWidget* owner, const QString& text, const QString& caption) {
    const QString shownCaption = CaptionOrDefault(caption, texts::kConfirmCaption);
    const QString shownText = CaptionOrDefault(text, texts::kConfirmText);
    // Comparing with Yes makes any other result count as a refusal.
    return platform::ShowMessageBox(owner, shownText, shownCaption, QMessageBox::Question,
                                    QMessageBox::Yes | QMessageBox::No, ButtonTexts()) == QMessageBox::Yes;
}
