#ifndef BENCH_SPREAD_H
#define BENCH_SPREAD_H

// The figures every bench prints: the median of its rounds with their range, so that no
// figure stands for a single favourable run.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace spread {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double percentile90(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, (values.size() * 9) / 10)];
}

inline double lowest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
inline double highest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// "median [lowest..highest]" of a series of ratios or times.
inline std::string summary(const std::vector<double>& values, const char* format = "%.2f")
{
    if (values.empty())
        return "-";
    char buffer[96];
    const std::string f = std::string(format) + " [" + format + ".." + format + "]";
    std::snprintf(buffer, sizeof buffer, f.c_str(), median(values), lowest(values), highest(values));
    return buffer;
}

} // namespace spread

#endif
