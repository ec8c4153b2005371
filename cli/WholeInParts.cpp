// SPDX-License-Identifier: GPL-3.0-or-later
#include "WholeInParts.h"

#include "SubtitleFile.h"

#include "Errors.h"
#include "FileAccess.h"
#include "Threads.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

void LoadOpenedFileInParts(const QString& path, int fd, qint64 size, TPaneLines& pane, int partsWanted,
                           qint64 chunkBytes, qint64 partsFrom)
{
    // A text that may not fit is left to the usual way, which tells which
    // failure comes first without holding it whole.
    const int parts = int(std::clamp<qint64>(size / std::max<qint64>(1, partsFrom / 2), 1, std::max(1, partsWanted)));
    if (parts < 2 || size < partsFrom || size > MostUnitsKept(pane.Capacity())) {
        LoadOpenedSubtitleFile(path, fd, size, pane, chunkBytes);
        return;
    }

    TPaneLines lines(pane.Capacity());
    char16_t* const room = lines.BeginFill(size);
    // Part k is [starts[k], starts[k + 1]): each after the first begins
    // after the first line feed at or after its share's place.
    std::vector<qint64> starts(size_t(parts) + 1, size);
    starts[0] = 0;
    std::vector<unsigned char> look;
    for (int k = 1; k < parts; ++k)
        starts[size_t(k)] = std::max(starts[size_t(k) - 1], ChunkEnd(path, fd, size, size * k / parts, 1, look));
    std::vector<qsizetype> written(size_t(parts), 0);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    RunTasks(parts, [&](int k) {
        try {
            std::vector<unsigned char> chunk;
            const qint64 from = starts[size_t(k)];
            const qint64 to = starts[size_t(k) + 1];
            char16_t* const out = room + from;
            qsizetype units = 0;
            for (qint64 begin = from; begin < to;) {
                const qint64 end = ChunkEnd(path, fd, to, begin, chunkBytes, chunk, 4 * chunkBytes);
                ReadRange(path, fd, begin, end, chunk);
                units = DecodeFileChunk(chunk.data(), qsizetype(end - begin), begin, out + units) - out;
                begin = end;
            }
            written[size_t(k)] = units;
        } catch (...) {
            failures[size_t(k)] = std::current_exception();
        }
    });
    // The failure nearest the start is told, as reading from start to end would.
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    CheckEndsAt(path, fd, size);
    qsizetype total = 0;
    for (int k = 0; k < parts; ++k) {
        const qsizetype from = qsizetype(starts[size_t(k)]);
        if (from != total)  // a part of ASCII alone already stands where it belongs
            std::memmove(room + total, room + from, size_t(written[size_t(k)]) * sizeof(char16_t));
        total += written[size_t(k)];
    }
    lines.EndFill(total);
    pane.TakeLines(lines);
}
