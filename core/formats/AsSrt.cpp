// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsSrt.h"

#include "Errors.h"
#include "FormatTable.h"
#include "InputFormat.h"
#include "SubtitleFile.h"

// Loads and converts in panes of its own, with the target's capacity, and calls TakeLines last, so
// a failed load or a conversion that gives no line throws before the target is touched.
void LoadSubtitleFileAsSrt(const QString& path, TPaneLines& pane)
{
    TPaneLines loaded(pane.Capacity());
    LoadSubtitleFile(path, loaded);
    const TInputFormat format = DetectInputFormat(loaded);
    if (format == TInputFormat::Srt) {
        pane.TakeLines(loaded);
        return;
    }
    TPaneLines srt(pane.Capacity());
    TFormatRead found;
    FormatOf(format).read(loaded, srt, {}, found);
    if (srt.Count() == 0)
        throw TFileError(QStringLiteral("No subtitle could be read from the file \"%1\"").arg(path));
    pane.TakeLines(srt);
}
