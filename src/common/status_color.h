// SPDX-License-Identifier: MIT
// The colour of a comparison status, chosen for its contrast against what it is drawn on.
#pragma once

#include <QColor>

#include "common/comparison.h"

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

// The contrast every text the user reads must reach against what is behind it (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// The text colour of a status shown in a field of background `field` and, beside it, on the
// window's `face`. Neutral is the palette's `text`. "OK!" and "N/A" are green #008000 and maroon
// #800000 on a light field, as they always were; on a dark one, the same hue made lighter until
// it reaches kReadableContrast against both backgrounds.
QColor StatusColor(ComparisonStatus status, const QColor& text, const QColor& field, const QColor& face);
