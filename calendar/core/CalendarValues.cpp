// Value texts of the calendar files, read strictly: a value that is not what the writer makes is refused.
#include "CalendarValues.h"

#include <cstdio>
#include <limits>

namespace cal {

Day time_only_day()
{
    static const Day day = day_from_date(1899, 12, 30);
    return day;
}

std::string format_time_of_day(int minuteOfDay)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (minuteOfDay / 60) % 100, minuteOfDay % 60, 0);
    return buf;
}

std::string format_stored_time(Minutes t)
{
    const Day day = day_of(t);
    const int minute = minute_of_day(t);
    if (day == time_only_day())
        return format_time_of_day(minute);
    const Date d = date_from_day(day);
    char buf[48];
    if (minute == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.day, d.month);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.day, d.month, minute / 60, minute % 60, 0);
    return buf;
}

namespace {

// Reads up to `max` unsigned numbers separated by the given separators, as a scanf pattern
// of "%hu" fields would: the count read before the first mismatch.
int read_numbers(std::string_view text, const char* separators, unsigned (&v)[6], int max)
{
    std::size_t pos = 0;
    int n = 0;
    while (n < max) {
        if (n > 0) {
            if (pos >= text.size() || text[pos] != separators[n - 1])
                break;
            ++pos;
        }
        if (n == 0)
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
        std::size_t digits = 0;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (++digits > 5)
                return -1;
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        if (digits == 0)
            break;
        v[n++] = value;
    }
    return n;
}

}  // namespace

bool parse_stored_time(std::string_view text, Minutes& out)
{
    unsigned v[6] = {0, 0, 0, 0, 0, 0};
    const int n = read_numbers(text, "--T::", v, 6);
    if (n == 3 || n == 5 || n == 6) {
        const unsigned year = v[0], day = v[1], month = v[2];
        if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
            day > static_cast<unsigned>(days_in_month(static_cast<int>(year), static_cast<int>(month))) ||
            v[3] > 23 || v[4] > 59 || v[5] > 59)
            return false;
        out = at(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(v[3]),
                 static_cast<int>(v[4]));
        return true;
    }
    unsigned t[6] = {0, 0, 0, 0, 0, 0};
    const int m = read_numbers(text, "::", t, 3);
    if ((m == 2 || m == 3) && t[0] <= 23 && t[1] <= 59 && t[2] <= 59) {
        out = start_of(time_only_day()) + t[0] * 60 + t[1];
        return true;
    }
    return false;
}

std::string encode_binary_block(const std::vector<unsigned char>& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += static_cast<char>('A' + (b & 0x0F));
        out += static_cast<char>('A' + (b >> 4));
    }
    return out;
}

bool decode_binary_block(std::string_view text, std::vector<unsigned char>& out)
{
    if (text.size() % 2 != 0)
        return false;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const char lo = text[i], hi = text[i + 1];
        if (lo < 'A' || lo > 'P' || hi < 'A' || hi > 'P')
            return false;
        bytes.push_back(static_cast<unsigned char>((lo - 'A') | ((hi - 'A') << 4)));
    }
    out = std::move(bytes);
    return true;
}

bool parse_stored_int(std::string_view text, int& out)
{
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    if (pos == text.size() || text.size() - pos > 11)
        return false;
    long long value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9')
            return false;
        value = value * 10 + (text[pos] - '0');
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace cal
