// SPDX-License-Identifier: MIT
#include "platform/qt/canvas.h"

#include <QPen>

namespace platform {

void Canvas::LineTo(int x, int y) {
    const QPoint end(x, y);
    if (end != position_) {
        // A one-pixel line with flat caps stops short of its end point, as GDI's LineTo does.
        QPen pen(penColor_);
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        painter_.setPen(pen);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        // Qt leaves out the end of a line drawn right or down, but the start of one drawn left
        // or up: those are drawn the other way round, shifted one step so the start is in.
        const QPoint step((end.x() > position_.x()) - (end.x() < position_.x()),
                          (end.y() > position_.y()) - (end.y() < position_.y()));
        if (step.x() < 0 || (step.x() == 0 && step.y() < 0)) {
            painter_.drawLine(end - step, position_ - step);
        } else {
            painter_.drawLine(position_, end);
        }
    }
    position_ = end;
}

}  // namespace platform
