// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the start-up benchmarks measure of a child process: the time on the
// monotonic clock, the peak resident memory, and the median over runs.
#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

struct Run
{
    double milliseconds;
    double peakMegabytes;
};

inline long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench
