// SPDX-License-Identifier: MIT
#include "common/numbers.h"

#include <QLocale>

#include "common/language.h"

QString NumberText(double value, int decimals) {
    QLocale locale(IsSwedish() ? QLocale::Swedish : QLocale::English);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}
