// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileName.h"

#include <QStringDecoder>

namespace {

// Byte b (0x80 to 0xFF: every ASCII byte is well-formed) is U+DC00 + b.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the well-formed UTF-8 sequence at p, or 0.
int SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = *p;
    if (b < 0x80)
        return 1;
    int length = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms, and anything above F4 would pass U+10FFFF, so
    // neither range is accepted as a first byte.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads p[1] to p[length - 1]: a sequence cut off by the end
    // counts as malformed.
    if (end - p < length)
        return 0;
    char32_t c = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3F);
    }
    // Refusing encoded surrogates keeps the escapes unambiguous: ED B3 BF would decode to U+DCFF,
    // the escape of byte FF, and encode back as one byte.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

QString DecodeFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const int length = SequenceLength(p, end);
        if (length == 0) {
            // Only one byte is passed, so a good sequence right after a bad byte is still found;
            // E9 becomes U+DCE9.
            name.append(QChar(char16_t(kEscapeBase + *p)));
            ++p;
        } else {
            name.append(QString::fromUtf8(reinterpret_cast<const char*>(p), length));
            p += length;
        }
    }
    return name;
}

QByteArray EncodeFileName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // A low surrogate seen here has no high one before it, since the pair branch skips both:
        // U+1F4A9 is D83D DCA9, and its DCA9 is not taken for byte A9.
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            bytes.append(char(c - kEscapeBase));
        } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            bytes.append(name.mid(i, 2).toUtf8());
            ++i;
        } else {
            bytes.append(QStringView(&name.constData()[i], 1).toUtf8());
        }
    }
    return bytes;
}
