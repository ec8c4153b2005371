// SPDX-License-Identifier: GPL-3.0-or-later
// Two files made of arbitrary bytes merged by number as the command line
// merges them, read in chunks as small as one byte, with its threads or
// without: it writes what reading both into panes, renumbering and merging
// writes, or, where that fails, it fails too and leaves the old file.

#include "Commands.h"
#include "Errors.h"
#include "FuzzChecks.h"
#include "MergeHelpers.h"

#include <QDir>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // On a memory file system where there is one: every save syncs.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
    if (size < 2)
        return 0;
    // The first byte picks the options and the chunk size; a 0x1F byte parts the two files.
    const unsigned options = data[0];
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\x1f');
    const QByteArrayView first = split < 0 ? rest : rest.first(split);
    const QByteArrayView second = split < 0 ? QByteArrayView() : rest.sliced(split + 1);
    const QString path1 = dir.filePath(QStringLiteral("1.srt"));
    const QString path2 = dir.filePath(QStringLiteral("2.srt"));
    FUZZ_CHECK(WriteBytes(path1, first.toByteArray()));
    FUZZ_CHECK(WriteBytes(path2, second.toByteArray()));

    TMergeRequest request = FilesMerge(path1, path2, dir.filePath(QStringLiteral("out.srt")));
    request.renumber = (options & 1) == 0;
    request.order = options & 2 ? TMergeOrder::Srt2Srt1 : TMergeOrder::Srt1Srt2;
    request.colors = {{bool(options & 4), QStringLiteral("#FFFF80")}, {bool(options & 8), QStringLiteral("#FFFFFF")}};
    TMergeTuning tuning;
    tuning.capacity = 2000;  // small enough for inputs to pass it
    tuning.chunkBytes = 1 + (options >> 5) * 5;
    tuning.readAhead = tuning.writeBehind = (options & 16) != 0;
    tuning.threadsFrom = 0;

    const QString expected = dir.filePath(QStringLiteral("expected.srt"));
    QFile::remove(expected);
    bool usualMerges = true;
    try {
        MergeOfPanes(path1, path2, request.renumber, expected, request.order, request.colors, tuning.capacity);
    } catch (const TError&) {
        usualMerges = false;
    }

    FUZZ_CHECK(WriteBytes(request.out, "old"));
    bool merged = true;
    try {
        QStringList notes;
        MergeCommand(request, tuning, notes);
    } catch (const TError&) {
        merged = false;
    }
    FUZZ_CHECK(merged == usualMerges);
    FUZZ_CHECK(ReadBytes(request.out) == (merged ? ReadBytes(expected) : QByteArray("old")));
    return 0;
}
