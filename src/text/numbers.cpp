// SPDX-License-Identifier: MIT
#include "text/numbers.h"

#include "text/language.h"
#include "text/texts.h"
#include "text/decimal_separator.h"

QString NumberText(double value, int decimals) {
    // Digits as C writes them, then the user's separator in place of the point.
    QString text = QString::number(value, 'f', decimals);
    if (const qsizetype point = text.indexOf(QLatin1Char('.')); point >= 0) text.replace(point, 1, DecimalSeparator());
    return text;
}

QString ProgressText(std::uint64_t done, std::uint64_t total, double seconds) {
    const double mebibytes = static_cast<double>(done) / (1 << 20);
    return ChooseText(IsSwedish(), texts::kListProgress)
        .arg(NumberText(mebibytes, 1), NumberText(static_cast<double>(total) / (1 << 20), 1),
             NumberText(seconds > 0 ? mebibytes / seconds : 0.0, 0));
}
