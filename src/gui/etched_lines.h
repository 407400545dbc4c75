// SPDX-License-Identifier: MIT
// Etched separator lines: a line a shade darker than the window with one a shade lighter beside it.
#pragma once

#include <QColor>

#include "platform/qt/canvas.h"

// Each of red, green and blue plus (or minus) `amount`, limited to 0..255.
QColor LightenColor(const QColor& color, int amount);
QColor DarkenColor(const QColor& color, int amount);

// The first line on the given points, then one a pixel below (horizontal) or to the right.
void DrawTwoToneLine(platform::Canvas& canvas, int x1, int y1, int x2, int y2, bool horizontal,
                     const QColor& offsetColor, const QColor& firstColor);
// Shades both lines from `windowColor` (the palette's button colour at paint time).
void DrawEtchedLine(platform::Canvas& canvas, const QColor& windowColor, int x1, int y1, int x2, int y2,
                    bool horizontal, int amount);
