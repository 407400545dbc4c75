// SPDX-License-Identifier: MIT
#include "common/etched_lines.h"

#include "common/text_helpers.h"

namespace {

// Draws a line that looks cut into the window: a dark line with a light one beside it, both
// derived from the window's colour. DrawEtchedLine gets the two shades through ShadeColor and
// passes them to DrawTwoToneLine.
TColor ShadeColor(TColor color, std::int64_t amount) {
    const TColor rgb = platform::ColorToRGB(color);
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const std::int64_t channel = (rgb >> shift) & 0xff;
        // Clamping keeps a channel from spilling into the next: 192 + 80 gives 255, and 192 - 80
        // gives 112.
        result |= static_cast<TColor>(ClampValue(channel + amount, 0, 255)) << shift;
    }
    return result;
}

}  // namespace

TColor LightenColor(TColor color, int amount) { return ShadeColor(color, amount); }

// Widened before the negation, so that even the smallest int has a valid opposite.
TColor DarkenColor(TColor color, int amount) { return ShadeColor(color, -std::int64_t{amount}); }

void DrawTwoToneLine(platform::Canvas& canvas, int x1, int y1, int x2, int y2, bool horizontal, TColor offsetColor,
                     TColor firstColor) {
    canvas.SetPenColor(firstColor);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
    canvas.SetPenColor(offsetColor);
    // The second line lies one pixel below or to the right; `horizontal` must match the
    // coordinates, which are not checked.
    if (horizontal) {
        canvas.MoveTo(x1, y1 + 1);
        canvas.LineTo(x2, y2 + 1);
    } else {
        canvas.MoveTo(x1 + 1, y1);
        canvas.LineTo(x2 + 1, y2);
    }
}

void DrawEtchedLine(platform::Canvas& canvas, TColor windowColor, int x1, int y1, int x2, int y2, bool horizontal,
                    int amount) {
    const TColor light = LightenColor(windowColor, amount);
    const TColor dark = DarkenColor(windowColor, amount);
    DrawTwoToneLine(canvas, x1, y1, x2, y2, horizontal, light, dark);
}
