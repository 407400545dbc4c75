#include "canvas.h"

#include <QPen>


namespace platform {

void Canvas::SetPenColor(TColor color) { penColor_ = color; }

void Canvas::LineTo(int x, int y) {
    const QPoint end(x, y);
    if (end != position_) {
        // A one-pixel line with flat caps stops short of its end point, as GDI's LineTo does.
        QPen pen(ToQColor(penColor_));
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        painter_.setPen(pen);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.drawLine(position_, end);
    }
    position_ = end;
}

}  // namespace platform
