// SPDX-License-Identifier: GPL-3.0-or-later
#include "Threads.h"

#include <algorithm>
#include <system_error>
#include <utility>

// Runs work on threads and brings a failure back to the caller: the wrapper around the work keeps
// the first exception under the mutex, and Join() rethrows it once the threads have ended.
// RunTasks() builds on this and runs on its own thread what it started no thread for.
bool TThreadGroup::StartThread(std::function<void()> work) noexcept
{
    try {
        m_threads.reserve(m_threads.size() + 1);
        m_threads.emplace_back([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                if (!m_first)
                    m_first = std::current_exception();
            }
        });
        return true;
    } catch (...) {
        return false;  // no thread to be had (system_error), or no memory for one
    }
}

void TThreadGroup::Join()
{
    for (std::jthread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
    const std::lock_guard lock(m_mutex);
    // Emptied by the exchange, so a second Join() does not throw it again.
    if (m_first)
        std::rethrow_exception(std::exchange(m_first, nullptr));
}

void RunTasks(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    TThreadGroup group;
    int started = 0;
    while (started < count - 1 && group.Start([&task, k = started] { task(k); }))
        ++started;
    std::exception_ptr here;
    // With count 4 and only two threads to be had, tasks 2 and 3 run here, the latter even if 2
    // throws.
    for (int k = started; k < count; ++k) {
        try {
            task(k);
        } catch (...) {
            if (!here)
                here = std::current_exception();
        }
    }
    group.Join();  // a thread's failure comes first: its task comes first
    if (here)
        std::rethrow_exception(here);
}

int HardwareThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}
