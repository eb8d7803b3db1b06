// The chat lines a flood of peers made this program drop, counted for the one notice that tells the
// user: lines and senders since the flood began, and when the notice is due, so that a flood is
// told once, while it goes on at most every few seconds, and never a notice per line.
#pragma once
#include "MessagingLimits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class ChatFlood {
public:
    using Clock = std::chrono::steady_clock;

    struct Report {
        uint64_t lines = 0;
        size_t senders = 0;
        // More senders dropped lines than were told apart: `senders` is the least there were.
        bool moreSenders = false;
        // The flood has passed; the next dropped line begins another.
        bool over = false;
        // The flood's first report: the notice comes up. Later ones only bring its counts up to date.
        bool first = false;
        bool operator==(const Report&) const = default;
    };

    // `lines` of the sender (a peer: a name at an address) were dropped at `now`.
    void dropped(std::string_view name, std::string_view ip, uint64_t lines, Clock::time_point now);
    // `lines` of senders that could not be told apart were dropped at `now`.
    void droppedUntold(uint64_t lines, Clock::time_point now);

    // The report due at `now`, if one is: after the flood has been quiet for ChatFloodQuiet, or once
    // it has gone on for ChatFloodNoticeEvery; never sooner than ChatFloodNoticeEvery after the
    // last report. A report whose flood is over ends the flood.
    std::optional<Report> due(Clock::time_point now);
    // When due() may have a report next; none while no flood is going.
    std::optional<Clock::time_point> nextDue() const;

private:
    void begin(Clock::time_point now);
    Report current(bool over) const;

    bool m_active = false;     // lines were dropped that no report has called over
    bool m_changed = false;    // lines were dropped since the last report
    bool m_reported = false;   // this flood has had a report
    Clock::time_point m_firstDrop{};
    Clock::time_point m_lastDrop{};
    std::optional<Clock::time_point> m_lastReport;
    uint64_t m_lines = 0;
    // Senders by a hash of name and address: bounded in size, and ordered, so no choice of names
    // makes adding one slow.
    std::set<uint64_t> m_senders;
    bool m_moreSenders = false;
};

// What the notice says for the report.
std::string chat_flood_text(const ChatFlood::Report& report);
