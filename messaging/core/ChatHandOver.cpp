// The bounded hand-over of chat lines between the messaging thread and the GUI thread, shared
// fairly among the senders.
#include "ChatHandOver.h"

#include "FairShare.h"

#include <algorithm>
#include <utility>

ChatHandOver::Push ChatHandOver::push(const OnlineUser& from, const std::string& text)
{
    // One mutex guards every member, since push runs on the messaging thread and take on the GUI
    // thread.
    std::lock_guard lock(m_mutex);
    auto own = m_bySender.find(from.ip);
    const size_t held = own == m_bySender.end() ? 0 : own->second.size();
    // Say the capacity is 4 and A holds all 4. A line from B, holding 0, evicts A's newest and A
    // keeps 3. If A holds 2 and B holds 1, B's own line is dropped instead.
    if (m_size >= m_capacity) {
        const auto most = sender_giving_way(m_bySender.begin(), m_bySender.end(), own, held,
                                            [](const auto& sender) { return sender.second.size(); });
        if (most == m_bySender.end()) {
            countDropped(from);
            return Push::Dropped;
        }
        // The evicted line's sender is the one counted as having lost a line.
        countDropped(most->second.back().from);
        most->second.pop_back();  // it keeps one line at least: it held two more than this sender
        --m_size;
    }
    // An address new to the queue joins the back of the turn order.
    if (own == m_bySender.end()) {
        own = m_bySender.emplace(from.ip, std::deque<Line>{}).first;
        m_turns.push_back(from.ip);
    }
    own->second.push_back({from, text});
    ++m_size;
    // Only the first line after the taker emptied the queue asks for a wake-up; later lines ride
    // on that one.
    if (m_wakePending)
        return Push::Queued;
    m_wakePending = true;
    return Push::QueuedWake;
}

std::vector<ChatHandOver::Line> ChatHandOver::take(size_t most, bool* more)
{
    std::lock_guard lock(m_mutex);
    std::vector<Line> out;
    out.reserve(std::min(most, m_size));
    // The front sender gives one line and goes to the back while it has more. With A holding 3, B
    // 1 and most 3, the result is A, B, A.
    while (out.size() < most && !m_turns.empty()) {
        std::string ip = std::move(m_turns.front());
        m_turns.pop_front();
        auto sender = m_bySender.find(ip);
        // m_turns and m_bySender always hold the same addresses, because push adds to both and
        // this loop erases from both. So find never fails here.
        out.push_back(std::move(sender->second.front()));
        sender->second.pop_front();
        --m_size;
        if (sender->second.empty())
            m_bySender.erase(sender);
        else
            m_turns.push_back(std::move(ip));
    }
    *more = m_size != 0;
    // While lines remain the taker is due again, so pushes return Queued. Once the queue is empty,
    // the next push returns QueuedWake.
    m_wakePending = *more;
    return out;
}

void ChatHandOver::countDropped(const OnlineUser& from)
{
    ++m_dropped;
    auto key = std::make_pair(from.name, from.ip);
    // At most m_capacity senders are kept by name. Lines of further senders only raise the untold
    // count.
    if (auto known = m_droppedBySender.find(key); known != m_droppedBySender.end())
        ++known->second;
    else if (m_droppedBySender.size() < m_capacity)
        m_droppedBySender.emplace(std::move(key), 1);
    else
        ++m_droppedUntold;
}

std::vector<ChatHandOver::Dropped> ChatHandOver::takeDropped(uint64_t* untold)
{
    std::lock_guard lock(m_mutex);
    std::vector<Dropped> out;
    out.reserve(m_droppedBySender.size());
    for (auto& [sender, lines] : m_droppedBySender)
        out.push_back({{sender.first, sender.second}, lines});
    m_droppedBySender.clear();
    *untold += std::exchange(m_droppedUntold, 0);
    return out;
}

uint64_t ChatHandOver::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

size_t ChatHandOver::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

size_t ChatHandOver::size(const std::string& ip) const
{
    std::lock_guard lock(m_mutex);
    auto sender = m_bySender.find(ip);
    return sender == m_bySender.end() ? 0 : sender->second.size();
}
