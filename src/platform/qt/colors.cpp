// SPDX-License-Identifier: MIT
#include "platform/qt/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {
namespace {

// Turns a TColor into a plain RGB value or a QColor, looking system colours up in the
// application's palette at each call, so a changed palette shows at the next use.
QPalette::ColorRole RoleOfSystemColor(int number) {
    switch (number) {
        case 5:  // COLOR_WINDOW
            return QPalette::Base;
        case 8:  // COLOR_WINDOWTEXT
            return QPalette::Text;
        case 13:  // COLOR_HIGHLIGHT
            return QPalette::Highlight;
        case 14:  // COLOR_HIGHLIGHTTEXT
            return QPalette::HighlightedText;
        case 15:  // COLOR_BTNFACE
            return QPalette::Button;
        case 18:  // COLOR_BTNTEXT
            return QPalette::ButtonText;
        default:
            return QPalette::Window;
    }
}

}  // namespace

TColor ColorToRGB(TColor color) {
    if (color >= 0) return color;
    const QColor value = QGuiApplication::palette().color(RoleOfSystemColor(color & 0xff));
    // Alpha is dropped, so the result is never negative and passes through a second call
    // unchanged.
    return value.red() | value.green() << 8 | value.blue() << 16;
}

QColor ToQColor(TColor color) {
    // Resolved before unpacking: the low byte of clBtnFace is its number, 15, not a red value.
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

}  // namespace platform
