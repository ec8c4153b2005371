// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "StreamedSave.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>

#include <vector>

// The command line's merge of two files read, renumbered, merged and written
// at once, on threads: the writing starts with the first lines read rather
// than once both files are read.

// The timings of both files' timing lines in file order, read on the way
// (for telling how well the files pair).
struct TFileTimings {
    std::vector<TTiming> of[2];
};

// Why the merge at once did not merge (the usual way then tells the user
// with its own message), or that it did.
enum class TAtOnce { Merged, CannotOpen, IllFormed, OverCapacity, Changed, NoThread };
struct TAtOnceResult {
    TAtOnce why;
    explicit operator bool() const { return why == TAtOnce::Merged; }
};

// The sizes and threads of the merge at once.
struct TAtOnceSizes {
    TAtOnceSizes(qint64 chunk = qint64(256) << 10) : chunkBytes(chunk) {}
    qint64 chunkBytes;  // read and decoded at a time
    int decoders = 0;   // threads that decode chunks; 0: as many as the processor has to spare
    TSaveThreads save;
};

// What the command line's merge does with two files: both read as
// LoadSubtitleFile reads them into panes of the given capacity, renumbered
// when renumber is set, and merged into the file at outPath as MergeIntoFile
// does, all at once. Declined, with the old file kept, when a file cannot be
// read, decoded or fitted this way (the result says why); then
// LoadSubtitleFile tells the user. A failure to write is thrown
// (TFileError). replace is SaveSubtitleFile's. When timings is given, it
// gets the timings of both files.
TAtOnceResult MergeFilesAtOnce(const QString& path1, const QString& path2, bool renumber, const QString& outPath,
                               TMergeOrder order, const TColourSettings& colours,
                               qsizetype capacity = TPaneLines::kDefaultCapacity, TAtOnceSizes sizes = {},
                               TFileTimings* timings = nullptr, bool replace = true);
