// SPDX-License-Identifier: MIT
#include "main/comparison_view.h"

#include "common/texts.h"

// Shows how a digest compares with the expected one, by colour and a word. The rule first resets
// the display, then has CompareDigest judge both texts with their length limits, and paints again
// only for a match or mismatch.
void ShowComparisonStatus(platform::TEdit* expected, QLabel* status, ComparisonStatus value) {
    // Green #008000 and maroon #800000.
    const QColor color = value == ComparisonStatus::Match      ? Qt::darkGreen
                         : value == ComparisonStatus::Mismatch ? Qt::darkRed
                                                               : Qt::black;
    expected->SetFontColor(color);
    // A changed copy of the label's own palette, so its other colours stay.
    QPalette colors = status->palette();
    colors.setColor(QPalette::WindowText, color);
    status->setPalette(colors);
    status->setText(value == ComparisonStatus::Match      ? texts::kMatch.toString()
                    : value == ComparisonStatus::Mismatch ? texts::kMismatch.toString()
                                                          : QString());
}

void RunComparisonRule(platform::TEdit* digest, platform::TEdit* expected, QLabel* status) {
    // Without this, an earlier verdict would stay on show when the outcome is Neutral.
    ShowComparisonStatus(expected, status, ComparisonStatus::Neutral);
    const ComparisonStatus outcome =
        CompareDigest(digest->Text(), digest->MaxLength(), expected->Text(), expected->MaxLength());
    if (outcome != ComparisonStatus::Neutral) ShowComparisonStatus(expected, status, outcome);
}
