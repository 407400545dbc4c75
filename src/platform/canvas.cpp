#include "canvas.h"

#include <QPen>

#include <cstdlib>

namespace platform {

void Canvas::SetPenColor(TColor color) { penColor_ = color; }

void Canvas::LineTo(int x, int y) {
    const QPoint end(x, y);
    const QPoint delta = end - position_;
    const int steps = std::max(std::abs(delta.x()), std::abs(delta.y()));
    if (steps > 0) {
        // Qt draws the end point too; stop one pixel short of it.
        const QPoint last(position_.x() + delta.x() * (steps - 1) / steps, position_.y() + delta.y() * (steps - 1) / steps);
        QPen pen(ToQColor(penColor_));
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        painter_.setPen(pen);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        if (last == position_) {
            painter_.drawPoint(position_);
        } else {
            painter_.drawLine(position_, last);
        }
    }
    position_ = end;
}

}  // namespace platform
