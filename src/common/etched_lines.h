// SPDX-License-Identifier: MIT
// Etched separator lines: a line a shade darker than the window with one a shade lighter beside it.
#pragma once

#include "platform/qt/canvas.h"
#include "platform/qt/colors.h"

using platform::TColor;

// Each of red, green and blue plus (or minus) `amount`, limited to 0..255; always a plain RGB colour.
TColor LightenColor(TColor color, int amount);
TColor DarkenColor(TColor color, int amount);

// The first line on the given points, then one a pixel below (horizontal) or to the right.
void DrawTwoToneLine(platform::Canvas& canvas, int x1, int y1, int x2, int y2, bool horizontal, TColor offsetColor,
                     TColor firstColor);
// Shades both lines from `windowColor`, resolved now.
void DrawEtchedLine(platform::Canvas& canvas, TColor windowColor, int x1, int y1, int x2, int y2, bool horizontal,
                    int amount);
