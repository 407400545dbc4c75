// SPDX-License-Identifier: MIT
// Colours in the 32-bit encoding of the window's layout (TColor): red in the low byte, or,
// when negative, a system colour (its number in the low byte) resolved when it is used.
#pragma once

#include <QColor>

#include <cstdint>

namespace platform {

using TColor = std::int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xff000000u);
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clMaroon = 0x000080;

// A system colour becomes its current value in the application's palette; others pass through.
TColor ColorToRGB(TColor color);
QColor ToQColor(TColor color);

}  // namespace platform
