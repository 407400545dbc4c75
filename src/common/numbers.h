// SPDX-License-Identifier: MIT
// Numbers as the user reads them in the program's language: a decimal comma in Swedish.
#pragma once

#include <QString>

// The value with `decimals` digits after the separator, without a group separator.
QString NumberText(double value, int decimals);
