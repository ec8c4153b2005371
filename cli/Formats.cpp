// SPDX-License-Identifier: GPL-3.0-or-later
#include "Formats.h"

#include "AssReader.h"
#include "WebVttReader.h"

#include <algorithm>

// Settles which format an input is in and turns WebVTT or ASS text into SRT blocks within the
// caller's pane. A format given by name wins without the text being looked at; otherwise the
// content decides. Warnings and hints are appended to the caller's notes along the way.
std::optional<TInputFormat> ChosenFormat(const TFormatChoice& choice, const TPaneLines& text)
{
    if (choice.format == u"vtt")
        return TInputFormat::WebVtt;
    if (choice.format == u"ass")
        return TInputFormat::Ass;
    if (choice.format == u"srt")
        return TInputFormat::Srt;
    return DetectedInputFormat(text);
}

void ReadInputFormat(const TFormatChoice& choice, const QString& path, TPaneLines& pane, QStringList& notes)
{
    // Text that tells no format counts as SRT and is left untouched.
    const TInputFormat format = ChosenFormat(choice, pane).value_or(TInputFormat::Srt);
    if (format == TInputFormat::Srt)
        return;
    // The blocks are built in a second pane of equal capacity, and pane takes them only after the
    // reader has finished.
    TPaneLines srt(pane.Capacity());
    if (format == TInputFormat::WebVtt) {
        if (ReadWebVtt(pane, srt).timestampMap)
            notes << QStringLiteral("warning: %1: X-TIMESTAMP-MAP is ignored; the times are read as they stand")
                         .arg(path);
    } else {
        const TAssRead read = ReadAss(pane, srt, choice.styles);
        if (read.styles.size() > 1 && choice.styles.isEmpty()) {
            std::vector<std::pair<QString, int>> styles(read.styles.begin(), read.styles.end());
            // Largest count first; the stable sort keeps ties in their earlier order, so A 3, B 9,
            // C 3 is listed as B 9, A 3, C 3.
            std::stable_sort(styles.begin(), styles.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            QStringList listed;
            for (const auto& [style, count] : styles)
                listed << QStringLiteral("%1 %2").arg(style).arg(count);
            notes << QStringLiteral("%1: styles %2; keep some with %3")
                         .arg(choice.name, listed.join(QStringLiteral(", ")), choice.stylesOption);
        }
    }
    pane.TakeLines(srt);
}
