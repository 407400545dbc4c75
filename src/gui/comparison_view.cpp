// SPDX-License-Identifier: MIT
#include "gui/comparison_view.h"

#include <QApplication>

#include "gui/status_color.h"
#include "text/texts.h"

// Colours the expected-digest field and fills the status label from one comparison.
// RunComparisonRule drives ShowComparisonStatus, which takes its base colours from the
// application's palette on each call, so a status never builds on the one before.
void ShowComparisonStatus(platform::TEdit* expected, QLabel* status, ComparisonStatus value) {
    // The scheme's own colours, not the ones a previous status left in the widgets' palettes.
    const QPalette field = QApplication::palette(expected);
    const QPalette face = QApplication::palette(status);
    expected->SetFontColor(StatusColor(value, field.color(QPalette::Text), field.color(QPalette::Base),
                                       face.color(QPalette::Button)));
    // A copy of the label's own palette, so only WindowText changes and its other roles stay.
    QPalette colors = status->palette();
    colors.setColor(QPalette::WindowText, StatusColor(value, face.color(QPalette::WindowText),
                                                      field.color(QPalette::Base), face.color(QPalette::Button)));
    status->setPalette(colors);
    // Neutral gets the empty string, which clears an earlier match or mismatch text.
    status->setText(value == ComparisonStatus::Match      ? texts::kMatch.toString()
                    : value == ComparisonStatus::Mismatch ? texts::kMismatch.toString()
                                                          : QString());
}

void RunComparisonRule(platform::TEdit* digest, platform::TEdit* expected, QLabel* status) {
    ShowComparisonStatus(expected, status, ComparisonStatus::Neutral);
    const ComparisonStatus outcome =
        CompareDigest(digest->Text(), digest->MaxLength(), expected->Text(), expected->MaxLength());
    // Neutral is already on show from the first call, so only a match or mismatch needs a second
    // one.
    if (outcome != ComparisonStatus::Neutral) ShowComparisonStatus(expected, status, outcome);
}
