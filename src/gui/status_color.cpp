// SPDX-License-Identifier: MIT
#include "gui/status_color.h"

#include <algorithm>
#include <cmath>

#include "gui/etched_lines.h"

namespace {

double RelativeLuminance(const QColor& color) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

// How far a dark scheme's digest field stands off its face, in each of red, green and blue.
constexpr int kDarkFieldShade = 16;

bool IsDark(const QColor& color) { return ContrastRatio(color, Qt::white) > ContrastRatio(color, Qt::black); }

double WorstContrast(const QColor& color, const QColor& field, const QColor& face) {
    return std::min(ContrastRatio(color, field), ContrastRatio(color, face));
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor StatusColor(ComparisonStatus status, const QColor& text, const QColor& field, const QColor& face) {
    if (status == ComparisonStatus::Neutral) return text;
    const QColor fixed = status == ComparisonStatus::Match ? QColor(0x00, 0x80, 0x00) : QColor(0x80, 0x00, 0x00);
    if (!IsDark(field)) return fixed;
    // Lighter along the hue: the first step that reads on both backgrounds, or the most readable
    // one when none does (a light face beside a dark field).
    QColor best = fixed;
    double bestContrast = WorstContrast(fixed, field, face);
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

FieldColors DigestFieldColors(const QColor& face, const QColor& text) {
    FieldColors colors;
    if (!IsDark(face)) {
        colors.background = QColor(0xf0, 0xf0, 0xf0);
        colors.text = Qt::black;
    } else {
        colors.background = LightenColor(face, kDarkFieldShade);
        colors.text = ContrastRatio(text, colors.background) >= kReadableContrast ? text.toRgb() : QColor(Qt::white);
    }
    // From the text towards the background, the last step that still reads.
    colors.placeholder = colors.text;
    for (int step = 1; step <= 100; ++step) {
        const double part = step / 100.0;
        const auto mix = [&](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * part)); };
        const QColor candidate(mix(colors.text.red(), colors.background.red()), mix(colors.text.green(), colors.background.green()),
                               mix(colors.text.blue(), colors.background.blue()));
        if (ContrastRatio(candidate, colors.background) < kReadableContrast) break;
        colors.placeholder = candidate;
    }
    return colors;
}
