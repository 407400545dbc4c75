// SPDX-License-Identifier: MIT
#include "gui/etched_lines.h"

#include <cstdint>

#include "text/text_helpers.h"

namespace {

// Draws a separator as two adjacent lines shaded from one window colour. DrawEtchedLine gets both
// shades through ShadeColor and hands them to DrawTwoToneLine.
QColor ShadeColor(const QColor& color, std::int64_t amount) {
    // The sum is 64-bit and limited before it narrows to int: 250 + 20 gives 255, 10 - 20 gives 0.
    const auto shade = [amount](int channel) { return static_cast<int>(ClampValue(channel + amount, 0, 255)); };
    // Alpha is not carried over, so the result is opaque.
    return QColor(shade(color.red()), shade(color.green()), shade(color.blue()));
}

}  // namespace

QColor LightenColor(const QColor& color, int amount) { return ShadeColor(color, amount); }

// Widened before the minus, since the lowest int has no positive counterpart in int.
QColor DarkenColor(const QColor& color, int amount) { return ShadeColor(color, -std::int64_t{amount}); }

void DrawTwoToneLine(platform::Canvas& canvas, int x1, int y1, int x2, int y2, bool horizontal,
                     const QColor& offsetColor, const QColor& firstColor) {
    canvas.SetPenColor(firstColor);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    canvas.SetPenColor(offsetColor);
    // The flag alone picks the shift; the points are not examined, so the caller must keep them in
    // agreement.
    if (horizontal) {
        canvas.MoveTo(x1, y1 + 1);
        canvas.LineTo(x2, y2 + 1);
    } else {
        canvas.MoveTo(x1 + 1, y1);
        canvas.LineTo(x2 + 1, y2);
    }
}

void DrawEtchedLine(platform::Canvas& canvas, const QColor& windowColor, int x1, int y1, int x2, int y2,
                    bool horizontal, int amount) {
    const QColor light = LightenColor(windowColor, amount);
    const QColor dark = DarkenColor(windowColor, amount);
    DrawTwoToneLine(canvas, x1, y1, x2, y2, horizontal, light, dark);
}
