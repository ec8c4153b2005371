// SPDX-License-Identifier: GPL-3.0-or-later
#include "Threads.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void RunTasks(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    std::mutex mutex;  // guards first only
    std::exception_ptr first;
    const auto run = [&](int k) {
        try {
            task(k);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!first)
                first = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;  // joined when this block ends, however it ends
        int started = 0;
        try {
            threads.reserve(size_t(count - 1));
            for (; started < count - 1; ++started)
                threads.emplace_back(run, started);
        } catch (const std::system_error&) {
            // No more threads: the rest run here.
        }
        for (int k = started; k < count; ++k)
            run(k);
    }
    if (first)
        std::rethrow_exception(first);
}
