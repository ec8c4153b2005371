// SPDX-License-Identifier: GPL-3.0-or-later
#include "SubtitleSave.h"

#include "LineSink.h"
#include "FileAccess.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <unistd.h>

// Encodes lines as UTF-8 and takes a pane through to its file: SaveSubtitleFile drives a sink,
// whose Write calls AppendPaneUtf8 piece by piece and whose Finish calls SyncData before the
// commit. The limit is checked between lines, so a long line may pass it.
void AppendPaneUtf8(QByteArray& out, const TPaneLines& pane, int& next, qsizetype limit, QByteArrayView lineBreak)
{
    // Writes straight into out's room, which grows now and then rather
    // than once per line.
    const int count = pane.Count();
    const qsizetype breakSize = lineBreak.size();
    qsizetype used = out.size();
    char* base = out.data();
    qsizetype room = out.size();
    while (next < count && used < limit) {
        const QStringView line = pane.Get(next);
        // Three bytes a unit suffice: a surrogate pair takes four for its two units.
        const qsizetype most = line.size() * 3 + breakSize;
        if (room - used < most) {
            out.resize(std::max(room * 2, used + most + 4096));
            base = out.data();
            room = out.size();
        }
        char* o = EncodeUtf8Into(base + used, line);
        ++next;
        // next is already past this line, so next < count means another follows.
        if (next < count || pane.EndsWithLineBreak()) {
            for (qsizetype k = 0; k < breakSize; ++k)
                o[k] = lineBreak[k];
            o += breakSize;
        }
        used = o - base;
    }
    out.resize(used);
}

bool SyncData(int fd)
{
    int result;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

void SaveSubtitleFile(const QString& path, const TPaneLines& pane, bool replace, qsizetype chunkBytes,
                      const TTextForm& form)
{
    TFileSink sink(path, replace, form, chunkBytes);
    sink.Write(pane);
    // When Write throws, this is not reached and the old file stays.
    sink.Finish();
}
