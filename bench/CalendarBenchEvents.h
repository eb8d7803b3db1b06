// The calendar the calendar benchmarks measure, and the timing of one run.
#pragma once
#include "CalendarEvent.h"

#include <functional>
#include <vector>

namespace cal {

// The seconds `work` takes, for the runs bench::alternate compares.
double seconds_of(const std::function<void()>& work);

// `singles` events over two years from 1 January 2024 (every third with a reminder) and
// `recurring` series of every pattern type, each with one moved occurrence; the same every run.
std::vector<StoredEvent> bench_calendar_events(int singles, int recurring);

}  // namespace cal
