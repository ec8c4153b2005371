// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatTable.h"

#include "AssReader.h"
#include "AssWriter.h"
#include "VttWriter.h"
#include "WebVttReader.h"

#include <QStringList>

namespace {

// Ties each subtitle format to its detection test, reader and writer in one constant table, which
// the lookups below scan in order. The small adapters give readers and writers of differing
// signatures the common one the table's function pointers need. The table is built on the first
// call and lives on, so the entries handed out stay valid.
bool TellsNothing(QStringView)
{
    return false;
}

bool TellsWebVtt(QStringView line)
{
    // A prefix is enough, so a title after the word still matches, but the case must fit.
    return line.startsWith(u"WEBVTT");
}

bool TellsAss(QStringView line)
{
    for (const char16_t* header : {u"[Script Info]", u"[Events]", u"[V4+ Styles]", u"[V4 Styles]"})
        if (line.compare(QStringView(header), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ReadVtt(const TPaneLines& text, TPaneLines& srt, const QStringList&, TFormatRead& found)
{
    const TWebVttRead read = ReadWebVtt(text, srt);
    found.timestampMap = read.timestampMap;
    found.clamped = read.clamped;
    found.untimed = read.untimed;
    found.firstUntimed = read.firstUntimed;
}

void ReadAssScript(const TPaneLines& text, TPaneLines& srt, const QStringList& styles, TFormatRead& found)
{
    const TAssRead read = ReadAss(text, srt, styles);
    found.clamped = read.clamped;
    found.styles = read.styles;
    found.unreadByFormat = read.unreadByFormat;
    found.unread = read.unread;
}

std::unique_ptr<TPairWriter> VttCues(const TBilingualLayout& layout, const TAssLook&)
{
    return std::make_unique<TVttWriter>(layout);
}

std::unique_ptr<TPairWriter> AssEvents(const TBilingualLayout& layout, const TAssLook& look)
{
    return std::make_unique<TAssWriter>(layout, look);
}

}  // namespace

const std::vector<TFormatEntry>& Formats()
{
    // SRT has neither reader nor writer, so callers must test those pointers. It stays first, as
    // FormatOf falls back on the front entry.
    static const std::vector<TFormatEntry> formats{
        {TFormat::Srt, "srt", "SRT", {".srt"}, &kSubtitleForm, TellsNothing, nullptr, nullptr, false, false},
        {TFormat::WebVtt, "vtt", "WebVTT", {".vtt"}, &kUnmarkedForm, TellsWebVtt, ReadVtt, VttCues, true, false},
        {TFormat::Ass, "ass", "ASS", {".ass", ".ssa"}, &kSubtitleForm, TellsAss, ReadAssScript, AssEvents, false, true},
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
    // Case counts here, unlike for extensions: "ass" is found, "ASS" is not.
    for (const TFormatEntry& entry : Formats())
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

const TFormatEntry* FormatOfFileName(QStringView name)
{
    // "film.SSA" gives the ASS entry through its second extension.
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
    // Needs two entries or more: a single name would come out with " or " before it.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.last();
}
