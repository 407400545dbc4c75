// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The user's decimal separator. POSIX: of the first set of LC_ALL, LC_NUMERIC and LANG, read at
// each call ("C" and no setting give a full stop). Windows: the user's regional settings.
QString DecimalSeparator();
