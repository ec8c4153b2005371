// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BoundedQueue.h"
#include "LineSink.h"
#include "PairBatch.h"
#include "PairWriter.h"
#include "Threads.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Pairs written in another format behind the merge, on threads of their
// own: the batches handed go through the format's writer and its lines to
// the sink in the order handed, while the merge walks on. With several
// writers (each batch tells a writer what lies beside it), batch k goes to
// writer k % writers, each on a thread, and each hands its lines in
// turn; at most `ahead` batches wait at each. The first writer's first lines
// go with the first batch's, its last ones with Finish. A failure of a
// writer or of the sink is thrown by a later Hand or by Finish. Without
// threaded, or without the threads to be had, the caller's thread writes.
class TFormatBehind {
public:
    using TMakeWriter = std::function<std::unique_ptr<TPairWriter>()>;
    TFormatBehind(const TMakeWriter& makeWriter, int writers, TLineSink& sink, bool threaded, int ahead = 2);
    ~TFormatBehind();
    void Hand(std::unique_ptr<TPairBatch> batch);
    void Finish();
    // The pairs with no timing to write them at, left out; once finished.
    int Untimed() const;

private:
    struct TItem {
        qint64 turn;  // the order it was handed in
        std::unique_ptr<TPairBatch> batch;
    };
    void Write(int writer);
    void Fail();
    void StopAll();
    void ThrowFailure();

    std::vector<std::unique_ptr<TPairWriter>> m_writers;
    TLineSink& m_sink;
    TPaneLines m_first{TPaneLines::kUnlimited};  // the first writer's first lines, until the first batch's
    std::vector<std::unique_ptr<TBoundedQueue<TItem>>> m_batches;  // to each writer's thread
    qint64 m_handed = 0;
    std::mutex m_turnMutex;  // guards m_turn
    std::condition_variable m_turnChanged;
    qint64 m_turn = 0;             // the batch whose lines go to the sink next
    std::mutex m_failureMutex;     // guards m_failure, which any writing thread may set
    std::exception_ptr m_failure;  // the first failure, set before m_failed
    std::atomic<bool> m_failed{false};
    bool m_threaded = false;
    TThreadGroup m_threads;  // last: joined before the rest goes
};
