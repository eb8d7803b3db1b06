// The calendar the calendar benchmarks measure, and their timing.
#pragma once
#include "CalendarEvent.h"

#include <functional>
#include <vector>

namespace cal {

// The median of `runs` timings of `work`, in milliseconds.
double median_ms(int runs, const std::function<void()>& work);

// `singles` events over two years from 1 January 2024 (every third with a reminder) and
// `recurring` series of every pattern type, each with one moved occurrence; the same every run.
std::vector<StoredEvent> bench_calendar_events(int singles, int recurring);

}  // namespace cal
