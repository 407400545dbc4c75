// SPDX-License-Identifier: MIT
#include "common/status_color.h"

#include <algorithm>
#include <cmath>

namespace {

// Picks status colours by measured contrast: linearised, weighted channels give a luminance, two
// luminances give a ratio, and StatusColor judges each candidate by the lower of its ratios
// against the two backgrounds.
double RelativeLuminance(const QColor& color) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

double WorstContrast(const QColor& color, const QColor& field, const QColor& face) {
    return std::min(ContrastRatio(color, field), ContrastRatio(color, face));
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    // The larger luminance goes on top, so argument order is irrelevant; 0.05 keeps the divisor
    // above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor StatusColor(ComparisonStatus status, const QColor& text, const QColor& field, const QColor& face) {
    if (status == ComparisonStatus::Neutral) return text;
    const QColor fixed = status == ComparisonStatus::Match ? QColor(0x00, 0x80, 0x00) : QColor(0x80, 0x00, 0x00);
    // A field is dark when white contrasts with it more than black does; face has no part in this
    // test.
    const bool darkField = ContrastRatio(field, Qt::white) > ContrastRatio(field, Qt::black);
    if (!darkField) return fixed;
    // Lighter along the hue: the first step that reads on both backgrounds, or the most readable
    // one when none does (a light face beside a dark field).
    QColor best = fixed;
    double bestContrast = WorstContrast(fixed, field, face);
    // Hue and saturation stay put while lightness climbs from 64, and 255 is white, so the search
    // is bounded.
    for (int lightness = fixed.lightness(); lightness <= 255; ++lightness) {
        const QColor candidate = QColor::fromHsl(fixed.hslHue(), fixed.hslSaturation(), lightness).toRgb();
        const double contrast = WorstContrast(candidate, field, face);
        if (contrast >= kReadableContrast) return candidate;
        if (contrast > bestContrast) {
            best = candidate;
            bestContrast = contrast;
        }
    }
    return best;
}
