// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatTable.h"

#include <QStringList>

namespace {

bool TellsNothing(QStringView)
{
    return false;
}

bool TellsWebVtt(QStringView line)
{
    return line.startsWith(u"WEBVTT");
}

bool TellsAss(QStringView line)
{
    for (const char16_t* header : {u"[Script Info]", u"[Events]", u"[V4+ Styles]", u"[V4 Styles]"})
        if (line.compare(QStringView(header), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

const std::vector<TFormatEntry>& Formats()
{
    static const std::vector<TFormatEntry> formats{
        {TFormat::Srt, "srt", {".srt"}, &kSubtitleForm, TellsNothing},
        {TFormat::WebVtt, "vtt", {".vtt"}, &kWebVttForm, TellsWebVtt},
        {TFormat::Ass, "ass", {".ass", ".ssa"}, &kSubtitleForm, TellsAss},
    };
    return formats;
}

const TFormatEntry& FormatOf(TFormat format)
{
    for (const TFormatEntry& entry : Formats())
        if (entry.format == format)
            return entry;
    return Formats().front();
}

const TFormatEntry* FormatNamed(QStringView name)
{
    for (const TFormatEntry& entry : Formats())
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

const TFormatEntry* FormatOfFileName(QStringView name)
{
    for (const TFormatEntry& entry : Formats())
        for (const char* extension : entry.extensions)
            if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
                return &entry;
    return nullptr;
}

QString FormatNames()
{
    QStringList names;
    for (const TFormatEntry& entry : Formats())
        names << QLatin1String(entry.name);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.last();
}
