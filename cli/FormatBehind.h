// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BoundedQueue.h"
#include "LineSink.h"
#include "PairBatch.h"
#include "PairWriter.h"
#include "Threads.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

// Pairs written in another format behind the merge, on a thread of its own:
// the batches handed go through the format's writer in order and its lines
// to the sink, while the merge walks on; at most `ahead` batches wait. The
// writer's first lines go with the first batch's, its last ones with Finish. A failure of
// the writer or the sink is thrown by a later Hand or by Finish. Without
// threaded, or without a thread to be had, the caller's thread writes.
class TFormatBehind {
public:
    TFormatBehind(TPairWriter& writer, TLineSink& sink, bool threaded, int ahead = 4);
    ~TFormatBehind();
    void Hand(std::unique_ptr<TPairBatch> batch);
    void Finish();

private:
    using TBatch = std::unique_ptr<TPairBatch>;
    void Write();
    void WriteBatch(const TPairBatch& batch);
    void ThrowFailure();

    TPairWriter& m_writer;
    TLineSink& m_sink;
    TPaneLines m_out{TPaneLines::kUnlimited};  // the writer's lines not yet handed on
    TBoundedQueue<TBatch> m_batches;
    std::mutex m_failureMutex;     // guards m_failure, which the writing thread sets
    std::exception_ptr m_failure;  // set before m_failed
    std::atomic<bool> m_failed{false};
    bool m_threaded = false;
    TThreadGroup m_thread;  // last: joined before the rest goes
};
