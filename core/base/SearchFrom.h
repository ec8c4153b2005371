// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

// The first index of the sorted values that before does not hold for (as
// std::partition_point gives it), searched outwards from hint: doubling
// steps, then a binary search in the last. For answers that lie near the
// last one, as they do for times that come nearly in order.
template <class TBefore>
inline size_t SearchFrom(const std::vector<qint64>& values, size_t hint, TBefore&& before)
{
    const size_t n = values.size();
    hint = std::min(hint, n);
    const auto partition = [&](size_t from, size_t to) {
        return size_t(std::partition_point(values.begin() + qsizetype(from), values.begin() + qsizetype(to), before) -
                      values.begin());
    };
    if (hint == 0 || before(values[hint - 1])) {
        // At or after hint: the range doubles until it holds the answer.
        size_t lo = hint, hi = hint, step = 1;
        while (hi < n && before(values[hi])) {
            lo = hi + 1;
            hi += step;
            step *= 2;
        }
        return partition(lo, std::min(hi, n));
    }
    // Before hint.
    size_t hi = hint - 1, lo = hi, step = 1;
    while (lo > 0 && !before(values[lo - 1])) {
        hi = lo - 1;
        lo = lo > step ? lo - step : 0;
        step *= 2;
    }
    return partition(lo, hi + 1);
}

