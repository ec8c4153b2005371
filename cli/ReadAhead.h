// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BoundedQueue.h"
#include "LineBatches.h"
#include "Threads.h"

#include <exception>
#include <memory>

// A source read ahead on a thread of its own: its next batches are made
// while the caller works on the last ones, at most `ahead` of them waiting.
// The same batches, and the same failure at the same place, as the source
// gives; without a thread to be had, the caller's thread reads. The thread
// leaves the source once it has given its end (or once this goes): only
// then may the caller touch the source itself.
class TReadAhead : public TBatchSource {
public:
    explicit TReadAhead(TBatchSource& source, int ahead = 4);
    ~TReadAhead() override;
    std::unique_ptr<TPaneLines> Next() override;

private:
    struct TItem {
        std::unique_ptr<TPaneLines> batch;
        std::exception_ptr failure;
    };
    void Read();

    TBatchSource& m_source;
    TBoundedQueue<TItem> m_queue;
    bool m_threaded = false;
    bool m_ended = false;
    TThreadGroup m_thread;  // last: joined before the rest goes
};
