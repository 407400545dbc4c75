// SPDX-License-Identifier: MIT
#include "gui/message_boxes.h"

#include "platform/qt/message_box.h"
#include "text/language.h"

namespace {

// A null QString counts as empty too, so callers may pass QString() for the default. The language
// is asked at each call, never cached.
QString CaptionOrDefault(const QString& caption, const TextPair& fallback) {
    return caption.isEmpty() ? ChooseText(IsSwedish(), fallback) : caption;
}

// Every box gets all three texts, whichever buttons it shows. Their order, OK, Yes, No, must match
// the members of MessageBoxButtonTexts.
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
    // The caption helper serves the question as well: a call with a text and QString() keeps its
    // text and gets only the default caption.
    const QString shownText = CaptionOrDefault(text, texts::kConfirmText);
    // Any result other than Yes gives false, so a caller that overwrites a file on true leaves it
    // alone otherwise.
    return platform::ShowMessageBox(owner, shownText, shownCaption, QMessageBox::Question,
                                    QMessageBox::Yes | QMessageBox::No, ButtonTexts()) == QMessageBox::Yes;
}
