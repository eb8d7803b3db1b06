// Places overlapping events of one day side by side: a column for each, and the columns of its group.
#pragma once
#include "CalendarTime.h"

#include <vector>

namespace cal {

struct TimeSpan {
    Minutes start = 0;
    Minutes end = 0;
};

struct Placement {
    int column = 0;    // 0-based
    int columns = 1;   // columns of the group of events that overlap this one, directly or through others
    bool operator==(const Placement&) const = default;
};

// One placement per span, in the order given. Spans of no length take one minute.
std::vector<Placement> layout_side_by_side(const std::vector<TimeSpan>& spans);

}  // namespace cal
