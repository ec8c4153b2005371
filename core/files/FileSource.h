// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileAccess.h"
#include "LineBatches.h"
#include "SubtitleFile.h"

#include <QString>

#include <vector>

// The lines of the bytes [begin, end) of an open UTF-8 file, a chunk that
// begins at a line start and ends after a line feed (or at the file's end),
// decoded as the loader decodes them; buffer is scratch.
std::unique_ptr<TPaneLines> DecodeChunkLines(const QString& path, int fd, qint64 begin, qint64 end,
                                             std::vector<unsigned char>& buffer);

// A UTF-8 file as a source of lines, opened once: its lines come in chunks
// that end at a line feed, each decoded as the loader decodes (one leading
// byte-order mark skipped, NUL dropped), or, for a step that needs them all,
// whole in one batch, as LoadSubtitleFile reads a pane of capacity
// characters. The file's size is the one seen at opening: a file that
// changes meanwhile fails with TChangedError. Throws TFileError (the
// decoding failure as TDecodeError) and, whole, TCapacityError.
class TFileLines : public TBatchSource {
public:
    enum class TMode { Chunks, Whole };
    TFileLines(const QString& path, TMode mode, qsizetype capacity = TPaneLines::kDefaultCapacity,
               qint64 chunkBytes = kLoadChunkBytes);
    std::unique_ptr<TPaneLines> Next() override;
    qint64 Bytes() const override { return m_stamp.size; }

private:
    QString m_path;
    TFileStamp m_stamp;  // set by the opening, before m_file
    TFd m_file;
    TMode m_mode;
    qsizetype m_capacity;
    qint64 m_chunkBytes;
    qint64 m_begin = 0;  // of the next chunk
    bool m_ended = false;
    std::vector<unsigned char> m_buffer;
};
