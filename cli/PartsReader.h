// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BoundedQueue.h"
#include "FileAccess.h"
#include "LineBatches.h"
#include "Threads.h"

#include <QString>

#include <exception>
#include <memory>
#include <vector>

// A large UTF-8 file read and decoded in parts at once: its chunks lie on a
// grid (chunk k ends just after the first line feed from (k + 1) * chunkBytes
// - 1 on, so any thread finds where a chunk begins and ends on its own), and
// `parts` threads decode every parts-th chunk each, a few ahead, while the
// caller takes the batches in the file's order. The same lines as TFileLines
// gives in chunks, and the first failure in the file's order; a file changed
// meanwhile fails with TChangedError. Without threads to be had, the
// caller's thread decodes, as it does for a file below kPartsFrom bytes.
class TPartsReader : public TBatchSource {
public:
    static constexpr qint64 kPartsFrom = qint64(4) << 20;  // smaller files are decoded by the caller
    TPartsReader(const QString& path, int parts, qint64 chunkBytes);
    ~TPartsReader() override;
    std::unique_ptr<TPaneLines> Next() override;
    qint64 Bytes() const override { return m_size; }

private:
    struct TItem {
        std::unique_ptr<TPaneLines> batch;
        std::exception_ptr failure;
    };
    // Where chunk k begins; the file's size past the last one.
    qint64 Boundary(int k, std::vector<unsigned char>& buffer) const;
    TItem Decoded(int k, std::vector<unsigned char>& buffer) const;
    void Decode(int part);

    QString m_path;
    qint64 m_size = 0;  // set by the opening, before m_file
    TFd m_file;
    qint64 m_chunkBytes;
    int m_chunks;
    int m_parts;
    std::vector<std::unique_ptr<TBoundedQueue<TItem>>> m_queues;  // one a part
    int m_next = 0;                                               // the chunk the caller takes next
    bool m_ended = false;
    bool m_threaded = false;
    std::vector<unsigned char> m_buffer;  // the caller's, without threads
    TThreadGroup m_threads;               // last: joined before the rest goes
};
