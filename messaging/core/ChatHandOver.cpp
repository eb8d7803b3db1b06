// The bounded hand-over of chat lines between the messaging thread and the GUI thread.
#include "ChatHandOver.h"

#include <algorithm>
#include <iterator>

ChatHandOver::Push ChatHandOver::push(const OnlineUser& from, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (m_lines.size() >= m_capacity) {
        ++m_dropped;
        return Push::Dropped;
    }
    m_lines.push_back({from, text});
    if (m_wakePending)
        return Push::Queued;
    m_wakePending = true;
    return Push::QueuedWake;
}

std::vector<ChatHandOver::Line> ChatHandOver::take(size_t most, bool* more)
{
    std::lock_guard lock(m_mutex);
    const size_t n = std::min(most, m_lines.size());
    std::vector<Line> out(std::make_move_iterator(m_lines.begin()), std::make_move_iterator(m_lines.begin() + static_cast<std::ptrdiff_t>(n)));
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(n));
    *more = !m_lines.empty();
    m_wakePending = *more;
    return out;
}

uint64_t ChatHandOver::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}
