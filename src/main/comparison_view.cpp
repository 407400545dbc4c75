// SPDX-License-Identifier: MIT
#include "main/comparison_view.h"

#include "common/texts.h"

void ShowComparisonStatus(platform::TEdit* expected, QLabel* status, ComparisonStatus value) {
    const platform::TColor color = value == ComparisonStatus::Match      ? platform::clGreen
                                   : value == ComparisonStatus::Mismatch ? platform::clMaroon
                                                                         : platform::clBlack;
    expected->SetFontColor(color);
    QPalette colors = status->palette();
    colors.setColor(QPalette::WindowText, platform::ToQColor(color));
    status->setPalette(colors);
    status->setText(value == ComparisonStatus::Match      ? texts::kMatch.toString()
                    : value == ComparisonStatus::Mismatch ? texts::kMismatch.toString()
                                                          : QString());
}

void RunComparisonRule(platform::TEdit* digest, platform::TEdit* expected, QLabel* status) {
    ShowComparisonStatus(expected, status, ComparisonStatus::Neutral);
    const ComparisonStatus outcome =
        CompareDigest(digest->Text(), digest->MaxLength(), expected->Text(), expected->MaxLength());
    if (outcome != ComparisonStatus::Neutral) ShowComparisonStatus(expected, status, outcome);
}
