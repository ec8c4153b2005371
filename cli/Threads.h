// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The one door through which the program starts threads. Every thread is
// started by a TThreadGroup, which carries an exception a thread's work
// throws back to the caller and tells in one place that the system had no
// thread to give.
class TThreadGroup {
public:
    TThreadGroup() = default;
    // Waits for every thread; a failure Join() has not rethrown is dropped,
    // as the group then ends through another failure.
    ~TThreadGroup() = default;
    TThreadGroup(const TThreadGroup&) = delete;
    TThreadGroup& operator=(const TThreadGroup&) = delete;

    // Starts work on a thread of its own; false, with nothing started, when
    // no thread can be had (no thread or no memory for one left). The caller
    // then does without it. Never throws: a caller that has started other
    // threads that wait for this one must not be left unwinding past them.
    template <class TWork>
    bool Start(TWork&& work) noexcept
    {
        try {
            return StartThread(std::function<void()>(std::forward<TWork>(work)));
        } catch (...) {
            return false;  // the work could not be held
        }
    }
    // Waits for every thread started, then rethrows the first exception
    // one of them threw.
    void Join();
    int Started() const { return int(m_threads.size()); }

private:
    bool StartThread(std::function<void()> work) noexcept;

    std::mutex m_mutex;  // guards m_first only
    std::exception_ptr m_first;
    std::vector<std::jthread> m_threads;  // declared last: joined first when the group goes
};

// Runs task(0) ... task(count - 1), each on a thread of its own but the
// last, which runs on the caller's thread, and returns once all have ended.
// An exception a task throws is rethrown here (the first one, when several
// fail). Where no thread can be had, the tasks left run on the caller's
// thread, one after another: callers must not make one task wait for another.
void RunTasks(int count, const std::function<void(int)>& task);

// How many threads the processor runs at once (at least 1).
int HardwareThreads();
