#ifndef VANTREL_TESTS_TRANSITION_INVARIANTS_H
#define VANTREL_TESTS_TRANSITION_INVARIANTS_H

// The ordering each synchronisation mode promises, checked over recorded transitions.

#include "tests/transition/FakeCore.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace invariants {

inline std::vector<TransitionEvent> byBegin(std::vector<TransitionEvent> events)
{
    std::sort(events.begin(), events.end(),
              [](const TransitionEvent& a, const TransitionEvent& b) { return a.begin < b.begin; });
    return events;
}

// Simultaneous: no core begins its pass k+1 before every core has ended pass k. Empty when
// it holds, else a description of the first violation.
inline std::string lockStep(const std::vector<TransitionEvent>& events, const std::vector<int>& cores)
{
    std::map<int, std::vector<TransitionEvent>> perCore;
    for (const TransitionEvent& e : byBegin(events))
        perCore[e.apicId].push_back(e);
    size_t passes = SIZE_MAX;
    for (int core : cores)
        passes = std::min(passes, perCore[core].size());
    for (size_t k = 0; k + 1 < passes; ++k) {
        uint64_t lastEnd = 0;
        uint64_t firstNextBegin = UINT64_MAX;
        for (int core : cores) {
            lastEnd = std::max(lastEnd, perCore[core][k].end);
            firstNextBegin = std::min(firstNextBegin, perCore[core][k + 1].begin);
        }
        if (firstNextBegin < lastEnd)
            return "pass " + std::to_string(k + 1) + " began before pass " + std::to_string(k) + " ended";
    }
    // A stop may cut the last pass short, never the ones before it.
    for (int core : cores) {
        if (perCore[core].size() > passes + 1)
            return "core " + std::to_string(core) + " ran ahead by more than one pass";
    }
    return std::string();
}

// Sequential and all-combinations: one core in flight at a time.
inline std::string oneInFlight(const std::vector<TransitionEvent>& events)
{
    const std::vector<TransitionEvent> sorted = byBegin(events);
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].begin < sorted[i - 1].end)
            return "transitions " + std::to_string(i - 1) + " and " + std::to_string(i) + " overlap";
    }
    return std::string();
}

// Sequential: the cores take turns in ring order.
inline std::string takesTurns(const std::vector<TransitionEvent>& events, const std::vector<int>& cores)
{
    const std::vector<TransitionEvent> sorted = byBegin(events);
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].apicId != cores[i % cores.size()])
            return "turn " + std::to_string(i) + " taken by core " + std::to_string(sorted[i].apicId);
    }
    return std::string();
}

// All-combinations: the core order of an odometer whose first core is the fastest digit and
// whose digits make `steps[c]` steps each.
inline std::string odometer(const std::vector<TransitionEvent>& events, const std::vector<int>& cores,
                            const std::vector<int>& steps)
{
    const std::vector<TransitionEvent> sorted = byBegin(events);
    std::vector<int> remaining(steps);
    size_t digit = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].apicId != cores[digit])
            return "step " + std::to_string(i) + " by core " + std::to_string(sorted[i].apicId)
                   + ", expected core " + std::to_string(cores[digit]);
        if (--remaining[digit] > 0) {
            digit = 0;
        } else {
            remaining[digit] = steps[digit];
            digit = (digit + 1) % cores.size();
        }
    }
    return std::string();
}

// All-combinations: every pair of states of every two cores occurred (a core's state is
// known from its first transition on).
inline std::string everyPairOccurs(const std::vector<TransitionEvent>& events, const std::vector<int>& cores,
                                   const std::vector<int>& stateCounts)
{
    std::map<int, int> state;
    std::map<std::pair<int, int>, std::set<std::pair<int, int>>> seen;
    for (const TransitionEvent& e : byBegin(events)) {
        state[e.apicId] = e.hardware;
        for (size_t a = 0; a < cores.size(); ++a) {
            for (size_t b = a + 1; b < cores.size(); ++b) {
                if (state.count(cores[a]) && state.count(cores[b]))
                    seen[{cores[a], cores[b]}].insert({state[cores[a]], state[cores[b]]});
            }
        }
    }
    for (size_t a = 0; a < cores.size(); ++a) {
        for (size_t b = a + 1; b < cores.size(); ++b) {
            const size_t expected = static_cast<size_t>(stateCounts[a] * stateCounts[b]);
            const size_t got = seen[{cores[a], cores[b]}].size();
            if (got != expected)
                return "cores " + std::to_string(cores[a]) + "," + std::to_string(cores[b]) + ": "
                       + std::to_string(got) + " of " + std::to_string(expected) + " pairs";
        }
    }
    return std::string();
}

} // namespace invariants

#endif
