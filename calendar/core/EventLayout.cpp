// Greedy column assignment over groups of transitively overlapping spans.
#include "EventLayout.h"

#include <algorithm>
#include <numeric>

namespace cal {

// Spans are visited by start, and each takes the leftmost column whose last span has ended by
// then. A group ends when a span starts at or after the latest end seen so far. For [0,60),
// [30,90), [60,120): the first takes column 0 (ending 60) and the second column 1 (ending 90). The
// third reuses column 0 because 60 <= 60, the group end becomes 120, and all three get 2 columns.
std::vector<Placement> layout_side_by_side(const std::vector<TimeSpan>& spans)
{
    std::vector<Placement> out(spans.size());
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    // A span of no length, or one ending before it starts, is treated as lasting one minute: start
    // 600 and end 600 give 601. It therefore still occupies its column and counts in its group.
    const auto endOf = [&spans](std::size_t i) { return std::max(spans[i].end, spans[i].start + 1); };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (spans[a].start != spans[b].start)
            return spans[a].start < spans[b].start;
        // Among equal starts the longer span comes first, so it gets the lower column.
        return endOf(a) > endOf(b);
    });
    std::vector<Minutes> columnEnds;
    std::vector<std::size_t> group;
    Minutes groupEnd = 0;
    // The column count of a group is the number of columns opened while the group lasted, not the
    // most spans overlapping at one instant.
    const auto closeGroup = [&] {
        for (std::size_t i : group)
            out[i].columns = static_cast<int>(columnEnds.size());
        group.clear();
        columnEnds.clear();
    };
    for (std::size_t i : order) {
        if (!group.empty() && spans[i].start >= groupEnd)
            closeGroup();
        auto free = std::find_if(columnEnds.begin(), columnEnds.end(),
                                 [&](Minutes e) { return e <= spans[i].start; });
        if (free == columnEnds.end()) {
            out[i].column = static_cast<int>(columnEnds.size());
            columnEnds.push_back(endOf(i));
        } else {
            out[i].column = static_cast<int>(free - columnEnds.begin());
            *free = endOf(i);
        }
        // The first span of a group resets the group end, since groupEnd still holds the previous
        // group's value.
        groupEnd = group.empty() ? endOf(i) : std::max(groupEnd, endOf(i));
        group.push_back(i);
    }
    // The last group is closed here because no later span triggers its close.
    closeGroup();
    return out;
}

}  // namespace cal
