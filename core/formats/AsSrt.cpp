// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsSrt.h"

#include "AssReader.h"
#include "Errors.h"
#include "InputFormat.h"
#include "SubtitleFile.h"
#include "WebVttReader.h"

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
    if (format == TInputFormat::WebVtt)
        ReadWebVtt(loaded, srt);
    else
        ReadAss(loaded, srt);
    if (srt.Count() == 0)
        throw TFileError(QStringLiteral("No subtitle could be read from the file \"%1\"").arg(path));
    pane.TakeLines(srt);
}
