// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// Large files and texts are handled in parts on several threads at once.

// How many parts a job of size units is cut into: parts of at least
// leastPart units, at most mostParts of them, and no more than the
// processor runs at once.
inline int PartsFor(std::int64_t size, std::int64_t leastPart, int mostParts)
{
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::clamp<std::int64_t>(size / leastPart, 1, std::min(mostParts, hardware)));
}

// Runs work(0) ... work(count - 1), all but the first on threads of their
// own; a part for which no thread is to be had runs on the caller's. When
// all have ended, the failure of the first part that failed is thrown, as
// if the parts had run one after another.
template <class TWork>
void RunInParts(int count, const TWork& work)
{
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    const auto run = [&work, &failures](int k) {
        try {
            work(k);
        } catch (...) {
            failures[std::size_t(k)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(std::max(0, count - 1)));
    for (int k = 1; k < count; ++k) {
        try {
            threads.emplace_back(run, k);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(0);
    for (int k = int(threads.size()) + 1; k < count; ++k)
        run(k);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}
