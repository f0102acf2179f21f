/*
 * The median comes from the signed errors, while p99 and max come from the sorted sizes (absolute
 * values), and sd is the population standard deviation.
 */
#include "ErrorFigures.h"

#include <algorithm>
#include <cmath>

ErrorFigures ErrorFigures::of(std::vector<double> errors) {
    ErrorFigures f;
    f.count = errors.size();
    if (errors.empty())
        return f;
    std::sort(errors.begin(), errors.end());
    f.p50 = errors[errors.size() / 2];
    std::vector<double> sizes;
    double sum = 0, squares = 0;
    for (double e : errors) {
        sizes.push_back(std::fabs(e));
        sum += e;
        squares += e * e;
    }
    std::sort(sizes.begin(), sizes.end());
    // Nearest rank: with 101 values, 0.99 * 100 + 0.5 = 99.5 gives index 99.
    f.p99 = sizes[static_cast<size_t>(0.99 * (sizes.size() - 1) + 0.5)];
    f.max = sizes.back();
    double mean = sum / errors.size();
    // Clamped at 0 because rounding can make the variance slightly negative.
    f.sd = std::sqrt(std::max(0.0, squares / errors.size() - mean * mean));
    return f;
}
