// SPDX-License-Identifier: MIT
// The colour of a comparison status, chosen for its contrast against what it is drawn on.
#pragma once

#include <QColor>

#include "text/comparison.h"

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

// The contrast every text the user reads must reach against what is behind it (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// The text colour of a status shown in a field of background `field` and, beside it, on the
// window's `face`. Neutral is the palette's `text`. "OK!" and "N/A" are green #008000 and maroon
// #800000 on a light field, as they always were; on a dark one, the same hue made lighter until
// it reaches kReadableContrast against both backgrounds.
QColor StatusColor(ComparisonStatus status, const QColor& text, const QColor& field, const QColor& face);

// The colours of a read-only digest field: its background, its text and the text shown greyed in
// it while it is empty.
struct FieldColors {
    QColor background;
    QColor text;
    QColor placeholder;
};

// The read-only digest fields beside the window's `face` under a scheme whose text is `text`.
// Under a light scheme $F0F0F0 with black text, as they always were, a shade off a light face.
// Under a dark one (a face nearer black than white) the same relation: the face a shade lighter,
// so that the field stands apart from both the face and the darker fields one types into, with
// the scheme's text where it reads at kReadableContrast, else white. The placeholder is the text
// as faint as it can be while it still reads at kReadableContrast.
FieldColors DigestFieldColors(const QColor& face, const QColor& text);
