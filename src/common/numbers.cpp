// SPDX-License-Identifier: MIT
#include "common/numbers.h"

#include <QLocale>

#include "common/language.h"
#include "common/texts.h"

// Formats numbers through Qt's Swedish or English locale, chosen at each call, and builds the
// progress line from three of them.
QString NumberText(double value, int decimals) {
    QLocale locale(IsSwedish() ? QLocale::Swedish : QLocale::English);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString ProgressText(std::uint64_t done, std::uint64_t total, double seconds) {
    const double mebibytes = static_cast<double>(done) / (1 << 20);
    // The multi-argument arg fills all three places in one pass; zero or negative seconds show
    // speed 0 instead of dividing.
    return ChooseText(IsSwedish(), texts::kListProgress)
        .arg(NumberText(mebibytes, 1), NumberText(static_cast<double>(total) / (1 << 20), 1),
             NumberText(seconds > 0 ? mebibytes / seconds : 0.0, 0));
}
