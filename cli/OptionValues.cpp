// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionValues.h"

#include <QRegularExpression>

// Turns option text into style names, milliseconds or a colour; malformed seconds and colours give
// nullopt, while style names are only split and trimmed.
QStringList Styles(const QString& names)
{
    QStringList styles;
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
        styles << name.trimmed();
    return styles;
}

std::optional<qint64> ParseSeconds(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d{1,7})(?:\\.(\\d{1,3}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The fraction is filled up with zeros on the right: "-2.5" gives 2 * 1000 + 500, then -2500.
    // A missing fraction counts as "000".
    const qint64 ms = match.captured(2).toLongLong() * 1000 + match.captured(3).leftJustified(3, u'0').toLongLong();
    return match.captured(1) == u"-" ? -ms : ms;
}

std::optional<TColorValue> ParseRgb(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    const TColorValue red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    // Red goes into the lowest byte: FFFF80 becomes 0x80FFFF.
    return red | (green << 8) | (blue << 16);
}
