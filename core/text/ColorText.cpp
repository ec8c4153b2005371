// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColorText.h"

// Turns a packed colour into text, lowest byte first so that red leads: 0x0080FFFF gives FFFF80,
// and bits 24 to 31 are ignored.
QString ColorToHexRGB(TColorValue color)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString text(6, Qt::Uninitialized);
    const unsigned bytes[3] = {color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu};
    for (int i = 0; i < 3; ++i) {
        text[2 * i] = QChar(kDigits[bytes[i] >> 4]);
        text[2 * i + 1] = QChar(kDigits[bytes[i] & 0xFu]);
    }
    return text;
}
