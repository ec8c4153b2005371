// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileName.h"

#include "Utf8.h"

#include <QDir>
#include <QStringDecoder>

#include <climits>
#include <unistd.h>

namespace {

// Byte b (0x80 to 0xFF: every ASCII byte is well-formed) is U+DC00 + b.
constexpr char16_t kEscapeBase = 0xDC00;

}  // namespace

// Carries file names between bytes and UTF-16: well-formed sequences are decoded as UTF-8, and a
// byte outside them becomes one unit, 0xE9 giving U+DCE9, which EncodeFileName turns back into
// 0xE9.
QString DecodeFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const int length = WellFormedSequenceLength(p, end);
        if (length == 0) {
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
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            bytes.append(char(c - kEscapeBase));
        } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            // The pair is taken whole, since its low half may lie in the escape range: U+1F480 is
            // D83D DC80, and DC80 met alone would become the byte 0x80.
            bytes.append(name.mid(i, 2).toUtf8());
            ++i;
        } else {
            bytes.append(QStringView(&name.constData()[i], 1).toUtf8());
        }
    }
    return bytes;
}

QString AbsolutePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return path.isEmpty() ? path : QDir::cleanPath(path);
    char folder[PATH_MAX];
    // When the current folder cannot be told, the relative path goes back as it came, not cleaned.
    if (!::getcwd(folder, sizeof folder))
        return path;
    // The folder's bytes are escaped as in any name, so those that are not UTF-8 can be encoded
    // back.
    return QDir::cleanPath(DecodeFileName(QByteArrayView(folder)) + u'/' + path);
}
