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

// A sink written behind, on two threads of its own: lines handed are
// encoded on one while the bytes of those before are written on the other
// (or, without writeApart, both on one), and the caller makes the next ones
// meanwhile; at most `ahead` batches wait at each. A failure to write is thrown by a later Hand or by Finish.
// Without threads to be had, the caller's thread does it all.
class TWriteBehind : public TLineSink {
public:
    explicit TWriteBehind(std::unique_ptr<TEncodedSink> sink, bool writeApart = true, int ahead = 4);
    ~TWriteBehind() override;
    void Hand(TPaneLines& lines) override;
    void Finish() override;

private:
    void Encode();
    void Write();
    void Fail();
    void ThrowFailure();

    std::unique_ptr<TEncodedSink> m_sink;
    TBoundedQueue<std::unique_ptr<TPaneLines>> m_lines;  // to the encoding thread
    TBoundedQueue<QByteArray> m_bytes;                   // to the writing thread
    std::mutex m_failureMutex;                           // guards m_failure, which either thread may set
    std::exception_ptr m_failure;                        // the first failure, set before m_failed
    std::atomic<bool> m_failed{false};
    bool m_writeApart;
    bool m_threaded = false;
    TThreadGroup m_threads;  // last: joined before the rest goes
};
