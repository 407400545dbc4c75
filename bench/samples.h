// SPDX-License-Identifier: MIT
// Timings taken several times: the best and the median of them.
#pragma once

#include <algorithm>
#include <vector>

struct Samples {
    std::vector<double> seconds;
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};
