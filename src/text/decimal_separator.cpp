// SPDX-License-Identifier: MIT
#include "text/decimal_separator.h"

#include <QLocale>

// Turns the first non-empty locale variable into a QLocale and returns its decimal point; an empty
// variable counts as not set.
QString DecimalSeparator() {
#if defined(_WIN32)
    return QLocale::system().decimalPoint();
#else
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (value.isEmpty()) continue;
        QByteArray name = value;
        // Cuts encoding and modifier: sv_SE.UTF-8@euro becomes sv_SE, and C.UTF-8 becomes C.
        for (char end : {'.', '@'}) {
            if (name.contains(end)) name.truncate(name.indexOf(end));
        }
        return name == "C" || name == "POSIX" ? QStringLiteral(".") : QLocale(QString::fromLatin1(name)).decimalPoint();
    }
    return QStringLiteral(".");
#endif
}
