// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BoundedQueue.h"
#include "LineSink.h"
#include "Threads.h"

#include <QByteArray>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

// A sink written behind, on threads of its own: lines handed are encoded
// on `encoders` threads, each taking every encoders-th batch, while one more
// writes the bytes of the batches before in the order handed (or, without
// writeApart, one thread encodes and writes), and the caller makes the next
// ones meanwhile; at most `ahead` batches wait at each. A failure to write
// is thrown by a later Hand or by Finish. Without the threads to be had,
// the caller's thread does it all.
class TWriteBehind : public TLineSink {
public:
    explicit TWriteBehind(std::unique_ptr<TEncodedSink> sink, int encoders = 2, bool writeApart = true, int ahead = 4);
    ~TWriteBehind() override;
    void Hand(TPaneLines& lines) override;
    void Finish() override;

private:
    using TLines = std::unique_ptr<TPaneLines>;
    void Encode(int encoder);
    void Write();
    void Fail();
    void StopAll();
    void ThrowFailure();
    void CloseLines();
    void Recycle(TLines lines);

    std::unique_ptr<TEncodedSink> m_sink;
    bool m_writeApart;
    std::vector<std::unique_ptr<TBoundedQueue<TLines>>> m_lines;      // to each encoding thread
    std::vector<std::unique_ptr<TBoundedQueue<QByteArray>>> m_bytes;  // from each to the writing thread
    qint64 m_handed = 0;                                              // batches handed so far
    std::mutex m_failureMutex;     // guards m_failure, which any of the threads may set
    std::exception_ptr m_failure;  // the first failure, set before m_failed
    std::atomic<bool> m_failed{false};
    static constexpr size_t kSpares = 2;
    std::mutex m_spareMutex;       // guards m_spare, which the encoding threads fill
    std::vector<TLines> m_spare;   // panes written, empty, their room kept
    bool m_threaded = false;
    TThreadGroup m_threads;  // last: joined before the rest goes
};
