// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A colour value as the window toolkit gives it: red in bits 0-7, green in
// 8-15, blue in 16-23.
using TColorValue = quint32;

inline constexpr TColorValue kShape1StartColor = 8454143;     // 0x0080FFFF, light yellow
inline constexpr TColorValue kShape2StartColor = 0x00FFFFFF;  // white

// Six upper-case hexadecimal digits: red, green, blue.
QString ColorToHexRGB(TColorValue color);

// The colour tag text of a swatch: "#" and the six digits.
inline QString ColorTagText(TColorValue color)
{
    return QStringLiteral("#") + ColorToHexRGB(color);
}
