// SPDX-License-Identifier: MIT
// A window's drawing surface during one paint, with a pen and a current position as in GDI.
#pragma once

#include <QPainter>
#include <QPoint>

#include "platform/qt/colors.h"

namespace platform {

class Canvas {
public:
    explicit Canvas(QPainter& painter) : painter_(painter) {}

    void SetPenColor(TColor color);
    void MoveTo(int x, int y) { position_ = {x, y}; }
    // Draws a one-pixel line from the current position up to (x, y), that point left out.
    void LineTo(int x, int y);

private:
    QPainter& painter_;
    QPoint position_;
    TColor penColor_ = clBlack;
};

}  // namespace platform
