// Expansion of recurring series into occurrences over a range, bounded so no pattern can run away.
#pragma once
#include "CalendarEvent.h"

#include <cstddef>
#include <vector>

namespace cal {

// The most occurrences one expansion hands back; a range that would hold more yields the first ones.
constexpr std::size_t DefaultOccurrenceLimit = 100000;

// Days in [fromDay, toDay] on which the pattern has an occurrence, ascending, at most `limit`.
// The end kind is honoured: an end date cuts the series, a count ends it after that many
// occurrences counted from the pattern's start (removed occurrences count too).
std::vector<Day> occurrence_days(const RecurrencePattern& pattern, Day fromDay, Day toDay,
                                 std::size_t limit = DefaultOccurrenceLimit);

// Whether [start, end) meets [from, to); an event of no length meets the range it starts in.
bool overlaps(Minutes start, Minutes end, Minutes from, Minutes to);

// What a stored event shows in [from, to): a single event itself, a series its occurrences
// (state Occurrence, originalStart/End naming them) and its changed exceptions, without the
// occurrences that exceptions replace or remove. Sorted by start.
std::vector<CalendarEvent> expand(const StoredEvent& stored, Minutes from, Minutes to,
                                  std::size_t limit = DefaultOccurrenceLimit);

}  // namespace cal
