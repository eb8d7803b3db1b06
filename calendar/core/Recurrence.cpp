// Occurrence generation period by period (days, weeks, months or years), skipping ahead to the range.
#include "Recurrence.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace cal {

namespace {

// A series reaching past this many periods is cut; no real pattern comes near it.
constexpr std::int64_t MaxPeriods = 2'000'000;

// Raises an interval below 1 to 1, so a pattern whose interval is 0 or negative (data2 = 0 for a
// daily one) repeats every period instead of stalling or running backwards.
int at_least_one(int v) { return v < 1 ? 1 : v; }
int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Marks a month with no matching day; offer passes over it without ending the series.
constexpr Day NoDay = std::numeric_limits<Day>::min();

// The `which`-th day (1..4, anything else the last) of the month whose weekday is in `mask`.
Day nth_in_month(int year, int month, int which, int mask)
{
    mask &= AllDaysMask;
    if (mask == 0)
        return NoDay;
    const Day first = day_from_date(year, month, 1);
    const int length = days_in_month(year, month);
    // Counts matching days forward: with which = 2 and only Monday in the mask, this returns the
    // second Monday, or NoDay if the month has fewer matches than asked.
    if (which >= 1 && which <= 4) {
        int seen = 0;
        for (int i = 0; i < length; ++i)
            if ((mask >> weekday(first + i)) & 1)
                if (++seen == which)
                    return first + i;
        return NoDay;
    }
    // Any other `which` scans back from the month's end for the last matching day.
    for (int i = length - 1; i >= 0; --i)
        if ((mask >> weekday(first + i)) & 1)
            return first + i;
    return NoDay;
}

// monthIdx is year * 12 + (month - 1). The day is clamped into the month, so day 31 in a 30-day
// month gives the 30th.
Day month_day(int monthIdx, int dayOfMonth)
{
    const int year = monthIdx / 12;
    const int month = monthIdx % 12 + 1;
    return day_from_date(year, month, clamp_int(dayOfMonth, 1, days_in_month(year, month)));
}

// Takes candidate days in rising order and applies the pattern's start, end date and count and the
// caller's range and limit; the generators stop as soon as offer returns false.
class Collector {
public:
    Collector(const RecurrencePattern& p, Day from, Day to, std::size_t limit)
        : m_p(p), m_from(from), m_limit(limit)
    {
        m_last = p.endKind == EndKind::ByDate ? std::min(to, p.patternEnd) : to;
        m_counted = p.endKind == EndKind::AfterCount;
        // A negative count acts as zero, so nothing is taken.
        m_maxCount = m_counted ? std::max(0, p.occurrences) : std::numeric_limits<std::int64_t>::max();
    }
    bool counted() const { return m_counted; }
    Day last() const { return m_last; }
    // False once nothing more can follow.
    bool offer(Day d)
    {
        // NoDay and days before the pattern starts are passed over without ending the series.
        if (d == NoDay || d < m_p.patternStart)
            return true;
        if (d > m_last || m_index >= m_maxCount)
            return false;
        // Every accepted day counts, including those before `from`, so a count ends the series at
        // the same occurrence whatever range is asked for.
        ++m_index;
        if (d >= m_from) {
            m_out.push_back(d);
            if (m_out.size() >= m_limit)
                return false;
        }
        return true;
    }
    // Lets a generator jump n periods ahead and still count them; this holds only where each
    // skipped period held exactly one occurrence, as in the daily case.
    void skipCounted(std::int64_t n) { m_index += n; }
    std::vector<Day> take() { return std::move(m_out); }

private:
    const RecurrencePattern& m_p;
    Day m_from;
    Day m_last = 0;
    std::size_t m_limit;
    bool m_counted = false;
    std::int64_t m_maxCount = 0;
    std::int64_t m_index = 0;
    std::vector<Day> m_out;
};

void weekly(Collector& c, const RecurrencePattern& p, int every, int mask, Day from)
{
    mask &= AllDaysMask;
    if (mask == 0)
        return;
    // Bit i of the mask is day i of the week counted from this Sunday; days of the first week
    // before the pattern's start are dropped by offer.
    const Day base = p.patternStart - weekday(p.patternStart);   // the Sunday of the first week
    const std::int64_t step = 7LL * every;
    std::int64_t w0 = 0;
    // An uncounted series starts one week step before the one holding `from`, so earlier weeks are
    // not walked. For from - base = 30 and every = 2 (step 14), w0 = 30/14 - 1 = 1. A counted
    // series must walk from week 0 because every earlier day counts.
    if (!c.counted() && from > base)
        w0 = std::max<std::int64_t>(0, (from - base) / step - 1);
    for (std::int64_t w = w0; w < w0 + MaxPeriods; ++w) {
        const Day weekStart = base + w * step;
        // A week beginning after the last allowed day ends the series.
        if (weekStart > c.last())
            return;
        for (int i = 0; i < 7; ++i)
            if ((mask >> i) & 1)
                if (!c.offer(weekStart + i))
                    return;
    }
}

}  // namespace

bool overlaps(Minutes start, Minutes end, Minutes from, Minutes to)
{
    // An event of no length, or with its end before its start, is a point at its start: it meets
    // [from, to) only if from <= start < to.
    if (end <= start)
        return start >= from && start < to;
    // Half-open intersection: [60, 120) does not meet [120, 180).
    return start < to && end > from;
}

std::vector<Day> occurrence_days(const RecurrencePattern& p, Day from, Day to, std::size_t limit)
{
    Collector c(p, from, to, limit);
    if (limit == 0 || c.last() < p.patternStart || from > c.last())
        return {};
    const Date first = date_from_day(p.patternStart);
    const int firstMonth = month_index(first.year, first.month);
    const Date fromDate = date_from_day(std::max(from, p.patternStart));
    switch (p.type) {
    case RecurrenceType::Daily: {
        if (p.data1 != 0) {   // every weekday
            weekly(c, p, 1, WeekdaysMask, from);
            break;
        }
        // Occurrence k falls on patternStart + k * every. For start day 100, every 3 and from 110,
        // k0 = 3 and those three days are counted; day 109 is then counted but not returned, and
        // 112 is the first returned.
        const int every = at_least_one(p.data2);
        std::int64_t k0 = 0;
        if (from > p.patternStart) {
            k0 = (from - p.patternStart) / every;
            c.skipCounted(k0);
        }
        for (std::int64_t k = k0; k < k0 + MaxPeriods; ++k)
            if (!c.offer(p.patternStart + k * every))
                break;
        break;
    }
    case RecurrenceType::Weekly:
        weekly(c, p, at_least_one(p.data1), p.data2, from);
        break;
    case RecurrenceType::Monthly:
    case RecurrenceType::MonthNth:
    case RecurrenceType::Yearly:
    case RecurrenceType::YearNth: {
        const bool yearly = p.type == RecurrenceType::Yearly || p.type == RecurrenceType::YearNth;
        // Year patterns step 12 months; month patterns step data1 months.
        const int every = yearly ? 12 : at_least_one(p.data1);
        // The yearly kinds run through their month of each year, starting in the first year.
        const int startMonth = yearly
            ? month_index(first.year, clamp_int(p.type == RecurrenceType::Yearly ? p.data1 : p.data3, 1, 12))
            : firstMonth;
        std::int64_t k0 = 0;
        // Skips whole periods before the range, one fewer as a margin, unless the series is
        // counted. Monthly every 3 from January 2020 with `from` in April 2021: (15 / 3) - 1 = 4,
        // so the walk starts at January 2021.
        if (!c.counted())
            k0 = std::max(0, (month_index(fromDate.year, fromDate.month) - startMonth) / every - 1);
        for (std::int64_t k = k0; k < k0 + MaxPeriods; ++k) {
            const int idx = static_cast<int>(startMonth + k * every);
            // A month that starts after the last allowed day ends the series.
            if (start_of(day_from_date(idx / 12, idx % 12 + 1, 1)) > start_of(c.last()))
                break;
            Day d = NoDay;
            // Monthly and Yearly take the day of the month from data2; MonthNth takes `which` from
            // data2 and the weekday mask from data3; YearNth takes them from data1 and data2.
            switch (p.type) {
            case RecurrenceType::Monthly: d = month_day(idx, p.data2); break;
            case RecurrenceType::MonthNth: d = nth_in_month(idx / 12, idx % 12 + 1, p.data2, p.data3); break;
            case RecurrenceType::Yearly: d = month_day(idx, p.data2); break;
            default: d = nth_in_month(idx / 12, idx % 12 + 1, p.data1, p.data2); break;
            }
            if (!c.offer(d))
                break;
        }
        break;
    }
    case RecurrenceType::None:
        break;
    }
    return c.take();
}

std::vector<CalendarEvent> expand(const StoredEvent& stored, Minutes from, Minutes to, std::size_t limit)
{
    std::vector<CalendarEvent> out;
    const CalendarEvent& master = stored.event;
    if (!stored.pattern) {
        if (overlaps(master.start, master.end, from, to))
            out.push_back(master);
        return out;
    }
    const RecurrencePattern& p = *stored.pattern;
    // A negative duration is taken as zero length.
    const Minutes length = std::max(0, p.durationMinutes);
    // An occurrence whose start equals an exception's originalStart is left out, whether the
    // exception changed it or removed it.
    const auto replaced = [&p](Minutes start) {
        return std::any_of(p.exceptions.begin(), p.exceptions.end(),
                           [start](const CalendarEvent& e) { return e.originalStart == start; });
    };
    // Days are taken from the day of from - length, so an occurrence that starts before `from` but
    // runs into the range is still found.
    for (Day d : occurrence_days(p, day_of(from - length), day_of(to), limit)) {
        const Minutes s = start_of(d) + p.startTime;
        const Minutes e = s + length;
        if (!overlaps(s, e, from, to) || replaced(s))
            continue;
        CalendarEvent occ = master;
        occ.state = RecurrenceState::Occurrence;
        occ.start = occ.originalStart = s;
        occ.end = occ.originalEnd = e;
        occ.patternId = p.id;
        out.push_back(std::move(occ));
        if (out.size() >= limit)
            break;
    }
    // Exceptions that remove an occurrence are never shown; the others are shown when they fall in
    // the range, up to the limit.
    for (const CalendarEvent& ex : p.exceptions)
        if (!ex.exceptionDeleted && overlaps(ex.start, ex.end, from, to) && out.size() < limit)
            out.push_back(ex);
    // A stable sort keeps occurrences ahead of exceptions that share their start.
    std::stable_sort(out.begin(), out.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return out;
}

}  // namespace cal
