// SPDX-License-Identifier: MIT
// A window's drawing surface during one paint, with a pen and a current position as in GDI.
#pragma once

#include <QPainter>
#include <QPoint>

#include <QColor>

namespace platform {

class Canvas {
public:
    explicit Canvas(QPainter& painter) : painter_(painter) {}

    void SetPenColor(const QColor& color) { penColor_ = color; }
    void MoveTo(int x, int y) { position_ = {x, y}; }
    // Draws a one-pixel line from the current position up to (x, y), that point left out.
    void LineTo(int x, int y);

private:
    QPainter& painter_;
    QPoint position_;
    QColor penColor_ = Qt::black;
};

}  // namespace platform
