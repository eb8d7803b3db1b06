// The second time scale's zone block and its daylight rules.
#include "ScaleTimeZone.h"

#include <cstdint>
#include <algorithm>

namespace cal {

namespace {

// Byte offsets of the fields; the name fields between them are never read, and writing leaves them
// zero.
constexpr std::size_t BiasAt = 0;
constexpr std::size_t StandardDateAt = 68;
constexpr std::size_t StandardBiasAt = 84;
constexpr std::size_t DaylightDateAt = 152;
constexpr std::size_t DaylightBiasAt = 168;
constexpr int LongestBias = 24 * 60;

std::int32_t read32(const std::vector<unsigned char>& b, std::size_t at)
{
    // Little-endian, with the byte at `at` lowest; the cast to signed reads FF FF FF FF as -1.
    const std::uint32_t u = std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                            std::uint32_t(b[at + 3]) << 24;
    return static_cast<std::int32_t>(u);
}
int read16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

void write32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(u >> (8 * i));
}
void write16(std::vector<unsigned char>& b, std::size_t at, int v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

std::optional<ZoneChange> read_change(const std::vector<unsigned char>& b, std::size_t at)
{
    ZoneChange c;
    c.year = read16(b, at);
    c.month = read16(b, at + 2);
    c.weekday = read16(b, at + 4);
    c.day = read16(b, at + 6);
    c.hour = read16(b, at + 8);
    c.minute = read16(b, at + 10);
    // A zero month means no change, and the result is empty whatever the other fields hold, so two
    // blocks without a rule compare equal.
    if (c.month == 0)
        return ZoneChange{};
    const bool yearless = c.year == 0;
    // Weeks 1 to 5 for a year-less rule, days 1 to 31 for a dated one (change_in clamps the day to
    // the month); any field out of range makes the whole block unreadable.
    if (c.month > 12 || c.weekday > 6 || c.hour > 23 || c.minute > 59 || c.day < 1 || c.day > (yearless ? 5 : 31))
        return std::nullopt;
    return c;
}

void write_change(std::vector<unsigned char>& b, std::size_t at, const ZoneChange& c)
{
    write16(b, at, c.year);
    write16(b, at + 2, c.month);
    write16(b, at + 4, c.weekday);
    write16(b, at + 6, c.day);
    write16(b, at + 8, c.hour);
    write16(b, at + 10, c.minute);
}

// The moment of a change in `year`, in the zone's wall-clock time.
Minutes change_in(const ZoneChange& c, int year)
{
    Day d;
    if (c.year == 0) {
        const Day first = day_from_date(year, c.month, 1);
        // The first wanted weekday of the month, plus whole weeks: with the 1st a Friday (5) and a
        // Sunday (0) rule, (0 - 5 + 7) % 7 = 2 gives the 3rd, and week 5 adds 28 to reach the
        // 31st.
        d = first + (c.weekday - weekday(first) + 7) % 7 + 7 * (c.day - 1);
        // In a 30-day month that 31st lies past the end, so one week is taken back to the 24th,
        // the last Sunday; weeks 1 to 4 always fit.
        while (d >= first + days_in_month(year, c.month))
            d -= 7;   // the fifth week means the last
    } else {
        // Only the month and day of a dated rule count here; day 31 in a 30-day month becomes the
        // 30th.
        d = day_from_date(year, c.month, std::min(c.day, days_in_month(year, c.month)));
    }
    return start_of(d) + c.hour * 60 + c.minute;
}

}  // namespace

std::optional<ScaleTimeZone> read_scale_time_zone(const std::vector<unsigned char>& block)
{
    if (block.size() < ScaleTimeZoneBlockSize)
        return std::nullopt;
    ScaleTimeZone z;
    z.bias = read32(block, BiasAt);
    z.standardBias = read32(block, StandardBiasAt);
    z.daylightBias = read32(block, DaylightBiasAt);
    // Each bias must lie within a day, 1440 minutes, either way.
    for (int b : {z.bias, z.standardBias, z.daylightBias})
        if (b < -LongestBias || b > LongestBias)
            return std::nullopt;
    const auto standard = read_change(block, StandardDateAt);
    const auto daylight = read_change(block, DaylightDateAt);
    if (!standard || !daylight)
        return std::nullopt;
    z.standardDate = *standard;
    z.daylightDate = *daylight;
    if ((z.standardDate.month == 0) != (z.daylightDate.month == 0))
        z.standardDate = z.daylightDate = ZoneChange{};   // half a rule: standard time all year
    return z;
}

std::vector<unsigned char> write_scale_time_zone(const ScaleTimeZone& z)
{
    std::vector<unsigned char> b(ScaleTimeZoneBlockSize, 0);
    write32(b, BiasAt, z.bias);
    write_change(b, StandardDateAt, z.standardDate);
    write32(b, StandardBiasAt, z.standardBias);
    write_change(b, DaylightDateAt, z.daylightDate);
    write32(b, DaylightBiasAt, z.daylightBias);
    return b;
}

bool in_daylight_time(const ScaleTimeZone& z, Minutes t)
{
    if (z.standardDate.month == 0 || z.daylightDate.month == 0)
        return false;
    const int year = date_from_day(day_of(t)).year;
    const Minutes toDaylight = change_in(z.daylightDate, year);
    const Minutes toStandard = change_in(z.standardDate, year);
    // Daylight time begins before standard time within the year, so daylight time lies between the
    // two changes.
    if (toDaylight < toStandard)
        return t >= toDaylight && t < toStandard;
    return t >= toDaylight || t < toStandard;   // a southern zone: daylight time spans the new year
}

int utc_offset_on(const ScaleTimeZone& z, Day day)
{
    // The test is made at noon, so a change before noon on `day` counts for the whole day.
    const bool daylight = in_daylight_time(z, start_of(day) + 12 * 60);
    // UTC is local time plus the biases, so the offset is their negation: bias 300 with daylight
    // bias -60 gives -240 in daylight time, and -300 with a zero standard bias otherwise.
    return -(z.bias + (daylight ? z.daylightBias : z.standardBias));
}

}  // namespace cal
