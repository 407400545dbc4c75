// SPDX-License-Identifier: MIT
// Numbers as the user reads them in every window: the decimal separator of the user's regional
// settings, as the main window's seconds have it (FormatSeconds), whatever the program's language.
#pragma once

#include <QString>

#include <cstdint>

// The value with `decimals` digits after the separator, without a group separator.
QString NumberText(double value, int decimals);

// "1766,4 of 5608,0 MiB, 412 MiB/s": the bytes done of `total`, and the speed over `seconds`.
QString ProgressText(std::uint64_t done, std::uint64_t total, double seconds);
