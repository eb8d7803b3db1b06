// Value texts of the calendar files, read strictly: a value that is not what the writer makes is refused.
#include "CalendarValues.h"

#include <cstdio>
#include <limits>
#include <string_view>

namespace cal {

Day time_only_day()
{
    // Computed once, on the first call; a stored time whose day equals it is written and read as a
    // time alone.
    static const Day day = day_from_date(1899, 12, 30);
    return day;
}

namespace {

std::string time_of_day_text(int minuteOfDay, int second)
{
    char buf[16];
    // The % 100 keeps each field at two digits, so the text fits the buffer.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (minuteOfDay / 60) % 100, minuteOfDay % 60, second % 100);
    return buf;
}

}  // namespace

std::string format_time_of_day(int minuteOfDay) { return time_of_day_text(minuteOfDay, 0); }

std::string format_stored_time(Minutes t) { return format_stored_time(Timestamp(t)); }

std::string format_stored_time(const Timestamp& t)
{
    // day_of rounds toward negative infinity, so a time before 1970 still splits into a day and a
    // minute 0..1439.
    const Day day = day_of(t.minute);
    const int minute = minute_of_day(t.minute);
    const int second = t.second;
    if (day == time_only_day())
        return time_of_day_text(minute, second);
    // Midnight without seconds is the whole day.
    const bool wholeDay = minute == 0 && second == 0;
    const Date d = date_from_day(day);
    // Written digit by digit: a save writes four of these per event.
    char buf[20];
    // Writes value right to left into width places, padding with leading zeros: digits(5, 7, 2)
    // puts "07" in buf[5] and buf[6]. The values that reach it on this path are not negative.
    const auto digits = [&buf](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            buf[at + i] = static_cast<char>('0' + value % 10);
    };
    // A year that does not fit four digits (a negative one, or five digits) goes through snprintf
    // instead; a whole day is cut at its 'T'.
    if (d.year < 0 || d.year > 9999) {
        char wide[48];
        std::snprintf(wide, sizeof wide, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.day, d.month, minute / 60, minute % 60,
                      second % 100);
        return wholeDay ? std::string(wide, std::string_view(wide).find('T')) : std::string(wide);
    }
    digits(0, d.year, 4);
    buf[4] = '-';
    digits(5, d.day, 2);
    buf[7] = '-';
    digits(8, d.month, 2);
    if (wholeDay)
        return std::string(buf, 10);
    buf[10] = 'T';
    digits(11, minute / 60, 2);
    buf[13] = ':';
    digits(14, minute % 60, 2);
    buf[16] = ':';
    digits(17, second % 100, 2);
    return std::string(buf, 19);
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
        // Blanks and tabs are skipped only before the first number; a blank after a separator ends
        // the reading.
        if (n == 0)
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
        std::size_t digits = 0;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // More than five digits gives -1, so the unsigned value never overflows (at most
            // 99999), and -1 matches none of the counts parse_stored_time accepts.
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
    Timestamp t;
    if (!parse_stored_time(text, t))
        return false;
    out = t.minute;
    return true;
}

bool parse_stored_time(std::string_view text, Timestamp& out)
{
    unsigned v[6] = {0, 0, 0, 0, 0, 0};
    const int n = read_numbers(text, "--T::", v, 6);
    // Three numbers are a date, five add hours and minutes, six add seconds; four or any other
    // count falls through to the time-alone form. "12:30" stops after one number here, since its
    // ':' is not the '-' wanted, and is then read as a time.
    if (n == 3 || n == 5 || n == 6) {
        const unsigned year = v[0], day = v[1], month = v[2];
        if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
            day > static_cast<unsigned>(days_in_month(static_cast<int>(year), static_cast<int>(month))) ||
            v[3] > 23 || v[4] > 59 || v[5] > 59)
            return false;
        out = Timestamp(at(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(v[3]),
                           static_cast<int>(v[4])),
                        static_cast<int>(v[5]));
        return true;
    }
    unsigned t[6] = {0, 0, 0, 0, 0, 0};
    const int m = read_numbers(text, "::", t, 3);
    if ((m == 2 || m == 3) && t[0] <= 23 && t[1] <= 59 && t[2] <= 59) {
        // A time alone lands on time_only_day(), so format_stored_time writes it back without a
        // date.
        out = Timestamp(start_of(time_only_day()) + t[0] * 60 + t[1], static_cast<int>(t[2]));
        return true;
    }
    return false;
}

std::string encode_binary_block(const std::vector<unsigned char>& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // Low half-byte first: 0x3C becomes "MD" ('A' + 12, then 'A' + 3).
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
    // out is replaced only after every pair has been checked; on failure it keeps its old bytes.
    out = std::move(bytes);
    return true;
}

bool parse_stored_int(std::string_view text, int& out)
{
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    // An empty number is refused, and so are more than eleven characters after the sign, so value
    // stays well within long long until the int range check: "-2147483648" passes, "2147483648"
    // does not.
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
