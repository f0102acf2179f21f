// ErrorFigures: the summary of a clock's errors against what was heard (milliseconds, positive:
// the clock is ahead) that the clock benchmarks print: median, 99th percentile and largest size,
// and the jitter (standard deviation). Plain arithmetic.
//
//   ErrorFigures f = ErrorFigures::of(errors);   // f.count == 0 when nothing was measured
#pragma once

#include <cstddef>
#include <vector>

struct ErrorFigures {
    size_t count = 0;
    double p50 = 0, p99 = 0, max = 0, sd = 0;

    static ErrorFigures of(std::vector<double> errors);
};
