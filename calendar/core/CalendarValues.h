// How calendar files write their values as text: date-times in year, day, month order, and
// binary blocks as letters.
#pragma once
#include "CalendarTime.h"

#include <string>
#include <string_view>
#include <vector>

namespace cal {

// The day a time alone stands on: a stored value whose day part is zero (30 December 1899).
Day time_only_day();

// "%Y-%d-%mT%H:%M:%S" for a date with a time, "%Y-%d-%m" for a whole day (its time is
// midnight), "%H:%M:%S" for a time alone (on time_only_day()). Day before month.
std::string format_stored_time(Minutes t);
// The same with the time's seconds.
std::string format_stored_time(const Timestamp& t);
// A minute of the day as "%H:%M:%S".
std::string format_time_of_day(int minuteOfDay);
// Reads three, five or six numbers "Y-D-M[TH:M[:S]]", or failing that two or three "H:M[:S]"
// (a time alone, on time_only_day()). Refuses anything else and any date out of range
// (years 100 to 9999, a real day of the month, hours to 23, minutes and seconds to 59);
// seconds are dropped.
bool parse_stored_time(std::string_view text, Minutes& out);
// The same, keeping the seconds.
bool parse_stored_time(std::string_view text, Timestamp& out);

// Two letters per byte, 'A' (0) to 'P' (15), the low half-byte first.
std::string encode_binary_block(const std::vector<unsigned char>& bytes);
// False for an odd length or a letter outside 'A' to 'P'.
bool decode_binary_block(std::string_view text, std::vector<unsigned char>& out);

// A decimal integer ("%i" as written): an optional sign and digits within 32 bits.
bool parse_stored_int(std::string_view text, int& out);

}  // namespace cal
