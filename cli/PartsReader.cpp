// SPDX-License-Identifier: GPL-3.0-or-later
#include "PartsReader.h"

#include "FileSource.h"

#include <algorithm>

TPartsReader::TPartsReader(const QString& path, int parts, qint64 chunkBytes)
    : m_path(path), m_file(OpenForReading(path, m_size)), m_chunkBytes(std::max<qint64>(1, chunkBytes)),
      m_chunks(int(std::max<qint64>(1, (m_size + m_chunkBytes - 1) / m_chunkBytes))),
      // Where decoding in parts pays: from a few megabytes on.
      m_parts(m_size >= kPartsFrom ? std::clamp(parts, 1, m_chunks) : 1)
{
    if (m_parts == 1)
        return;  // the caller's thread decodes
    for (int p = 0; p < m_parts; ++p)
        m_queues.push_back(std::make_unique<TBoundedQueue<TItem>>(2));
    // All or none: the caller takes the chunks of every part in turn.
    int started = 0;
    while (started < m_parts && m_threads.Start([this, started] { Decode(started); }))
        ++started;
    m_threaded = started == m_parts;
    if (!m_threaded) {
        m_parts = 1;
        for (auto& queue : m_queues)
            queue->Stop();
    }
}

TPartsReader::~TPartsReader()
{
    for (auto& queue : m_queues)
        queue->Stop();  // a thread that waits for room ends; the group joins it
}

qint64 TPartsReader::Boundary(int k, std::vector<unsigned char>& buffer) const
{
    if (k <= 0)
        return 0;
    if (k >= m_chunks)
        return m_size;
    return ChunkEnd(m_path, m_file.fd, m_size, qint64(k - 1) * m_chunkBytes, m_chunkBytes, buffer);
}

TPartsReader::TItem TPartsReader::Decoded(int k, std::vector<unsigned char>& buffer) const
{
    TItem item;
    try {
        const qint64 begin = Boundary(k, buffer);
        // A line longer than a chunk ends several chunks at one line feed:
        // those after the first are empty.
        const qint64 end = std::max(begin, Boundary(k + 1, buffer));
        item.batch = end > begin ? DecodeChunkLines(m_path, m_file.fd, begin, end, buffer)
                                 : std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
    } catch (...) {
        item.failure = std::current_exception();
    }
    return item;
}

void TPartsReader::Decode(int part)
{
    std::vector<unsigned char> buffer;
    TBoundedQueue<TItem>& queue = *m_queues[size_t(part)];
    for (int k = part; k < m_chunks; k += m_parts) {
        TItem item = Decoded(k, buffer);
        const bool failed = bool(item.failure);
        if (!queue.Push(std::move(item)) || failed)
            break;
    }
    queue.Close();
}

std::unique_ptr<TPaneLines> TPartsReader::Next()
{
    if (m_ended)
        return nullptr;
    if (m_next >= m_chunks) {
        m_ended = true;
        CheckEndsAt(m_path, m_file.fd, m_size);  // a file that grew since it was opened is told too
        return nullptr;
    }
    const int k = m_next++;
    TItem item;
    if (m_threaded) {
        std::optional<TItem> taken = m_queues[size_t(k % m_parts)]->Pop();
        if (taken)
            item = std::move(*taken);
        else
            item.failure = std::make_exception_ptr(TInternalError(QStringLiteral("a chunk went missing")));
    } else {
        item = Decoded(k, m_buffer);
    }
    if (item.failure) {
        m_ended = true;
        std::rethrow_exception(item.failure);
    }
    return std::move(item.batch);
}
