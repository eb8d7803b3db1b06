// Counting the chat lines a flood drops, and pacing the notice that tells the user.
#include "ChatFlood.h"

#include <algorithm>
#include <functional>

void ChatFlood::begin(Clock::time_point now)
{
    // Only the first drop of a flood resets the counts. Later drops only move m_lastDrop and mark
    // a change.
    if (!m_active) {
        m_active = true;
        m_reported = false;
        m_firstDrop = now;
        m_lines = 0;
        m_senders.clear();
        m_moreSenders = false;
    }
    m_changed = true;
    // max keeps m_lastDrop from moving back if a drop arrives stamped earlier than one already
    // seen.
    m_lastDrop = std::max(m_lastDrop, now);
}

void ChatFlood::dropped(std::string_view name, std::string_view ip, uint64_t lines, Clock::time_point now)
{
    // A drop of zero lines neither starts a flood nor marks a change.
    if (lines == 0)
        return;
    begin(now);
    m_lines += lines;
    // The address holds no line end, so address and name are told apart in the key.
    std::string key;
    key.reserve(ip.size() + 1 + name.size());
    key.append(ip).append(1, '\n').append(name);
    const uint64_t hash = std::hash<std::string>{}(key);
    // Once the set holds ChatFloodSendersCounted hashes, a new sender only sets m_moreSenders.
    // Senders already in the set are still recognized and not counted again.
    if (m_senders.size() < im_limits::ChatFloodSendersCounted)
        m_senders.insert(hash);
    else if (!m_senders.count(hash))
        m_moreSenders = true;
}

void ChatFlood::droppedUntold(uint64_t lines, Clock::time_point now)
{
    if (lines == 0)
        return;
    begin(now);
    m_lines += lines;
    // These senders cannot be counted, so the sender total becomes a lower bound.
    m_moreSenders = true;
}

ChatFlood::Report ChatFlood::current(bool over) const
{
    // first is true only until due() has returned a report for this flood.
    return {m_lines, m_senders.size(), m_moreSenders, over, !m_reported};
}

std::optional<ChatFlood::Clock::time_point> ChatFlood::nextDue() const
{
    if (!m_active)
        return std::nullopt;
    const Clock::time_point quiet = m_lastDrop + im_limits::ChatFloodQuiet;
    // Told already: what remains is to say the flood is over.
    if (!m_changed)
        return quiet;
    // Suppose Quiet is 2 s and NoticeEvery is 5 s. Drops at 0 and 1 give min(3, 5) = 3; a flood
    // still dropping at 4 instead gives 5. After a report at 5, nothing comes before 10.
    Clock::time_point at = std::min(quiet, m_firstDrop + im_limits::ChatFloodNoticeEvery);
    if (m_lastReport)
        at = std::max(at, *m_lastReport + im_limits::ChatFloodNoticeEvery);
    return at;
}

std::optional<ChatFlood::Report> ChatFlood::due(Clock::time_point now)
{
    const std::optional<Clock::time_point> at = nextDue();
    if (!at || now < *at)
        return std::nullopt;
    // A flood is over once no drop has come for ChatFloodQuiet. m_active then turns false, and the
    // next drop begins a flood with fresh counts.
    const bool over = now >= m_lastDrop + im_limits::ChatFloodQuiet;
    Report report = current(over);
    if (m_changed)
        m_lastReport = now;  // saying "over" of counts told already brings nothing up
    m_changed = false;
    m_reported = true;
    m_active = !over;
    return report;
}

namespace {

std::string counted(uint64_t n, const char* one, const char* many)
{
    // For example, 1 gives "1 chat line" and 2 gives "2 chat lines".
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

}  // namespace

std::string chat_flood_text(const ChatFlood::Report& report)
{
    std::string text = counted(report.lines, "chat line", "chat lines") + " from " +
                       (report.moreSenders ? "at least " : "") + counted(report.senders, "sender", "senders");
    if (report.over)
        return text + (report.lines == 1 ? " was" : " were") +
               " dropped: more lines and new senders came than the chat windows can hold.";
    return text + " dropped so far: more lines and new senders are coming than the chat windows can hold.";
}
