// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSource.h"

#include <algorithm>

TFileLines::TFileLines(const QString& path, TMode mode, qsizetype capacity, qint64 chunkBytes)
    : m_path(path), m_file(OpenForReading(path, m_stamp)), m_mode(mode), m_capacity(capacity),
      m_chunkBytes(std::max<qint64>(1, chunkBytes))
{
}

std::unique_ptr<TPaneLines> TFileLines::Next()
{
    if (m_ended)
        return nullptr;
    if (m_mode == TMode::Whole) {
        m_ended = true;
        auto pane = std::make_unique<TPaneLines>(m_capacity);
        LoadOpenedSubtitleFile(m_path, m_file.fd, m_stamp, *pane, m_chunkBytes);
        return pane;
    }
    if (m_begin >= m_stamp.size) {
        m_ended = true;
        CheckEndsAt(m_path, m_file.fd, m_stamp);  // a file that grew or was written since it was opened is told too
        return nullptr;
    }
    const qint64 begin = m_begin;
    m_begin = ChunkEnd(m_path, m_file.fd, m_stamp.size, begin, m_chunkBytes, m_buffer);
    return DecodeChunkLines(m_path, m_file.fd, begin, m_begin, m_buffer);
}

std::unique_ptr<TPaneLines> DecodeChunkLines(const QString& path, int fd, qint64 begin, qint64 end,
                                             std::vector<unsigned char>& buffer)
{
    ReadRange(path, fd, begin, end, buffer);
    auto lines = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
    // Room beyond the chunk's text for the lines the renumbering puts in
    // front, kept back from the batch before: without it the store would
    // double, and from a megabyte on be mapped anew and copied.
    constexpr qsizetype kKeptRoom = 4096;
    char16_t* const room = lines->BeginFill(qsizetype(end - begin) + kKeptRoom);
    lines->EndFill(DecodeFileChunk(buffer.data(), qsizetype(end - begin), begin, room) - room);
    return lines;
}
