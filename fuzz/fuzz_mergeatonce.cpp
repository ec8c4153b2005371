// SPDX-License-Identifier: GPL-3.0-or-later
// Two files made of arbitrary bytes merged the way the command line merges
// them, read in chunks as small as one byte: it writes what reading both into
// panes, renumbering and merging writes, or it declines where that way fails
// (or where a file is longer than any pane could hold).

#include "Errors.h"
#include "FuzzChecks.h"
#include "MergeAtOnce.h"
#include "MergeHelpers.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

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

    const bool renumber = (options & 1) == 0;
    const TMergeOrder order = options & 2 ? TMergeOrder::Srt2Srt1 : TMergeOrder::Srt1Srt2;
    const TColourSettings colours{{bool(options & 4), QStringLiteral("#FFFF80")},
                                  {bool(options & 8), QStringLiteral("#FFFFFF")}};
    const qint64 chunk = 1 + (options >> 4) * 3;
    constexpr qsizetype kCapacity = 2000;  // small enough for inputs to pass it

    const QString expected = dir.filePath(QStringLiteral("expected.srt"));
    QFile::remove(expected);
    bool usualMerges = true;
    try {
        MergeOfPanes(path1, path2, renumber, expected, order, colours, kCapacity);
    } catch (const TError&) {
        usualMerges = false;
    }

    const QString out = dir.filePath(QStringLiteral("out.srt"));
    FUZZ_CHECK(WriteBytes(out, "old"));
    const bool merged = bool(MergeFilesAtOnce(path1, path2, renumber, out, order, colours, kCapacity, chunk));
    // A file longer than any pane could hold (bar NUL bytes) may be declined even where it fits.
    const bool tooLong = std::max(first.size(), second.size()) > 3 * kCapacity + 3;
    FUZZ_CHECK(merged == usualMerges || (tooLong && !merged));
    FUZZ_CHECK(ReadBytes(out) == (merged ? ReadBytes(expected) : QByteArray("old")));
    return 0;
}
