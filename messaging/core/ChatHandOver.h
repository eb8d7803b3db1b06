// Chat lines on their way from the messaging thread to the GUI thread: a bounded queue that drops
// and counts what arrives while it is full, and asks for one wake-up of the taker per batch.
#pragma once
#include "MessagingEngine.h"
#include "MessagingLimits.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class ChatHandOver {
public:
    struct Line {
        OnlineUser from;
        std::string text;
    };
    enum class Push {
        Queued,      // the taker is already due to come
        QueuedWake,  // the first line since the last take: wake the taker
        Dropped,     // the queue was full; the line is counted and gone
    };

    explicit ChatHandOver(size_t capacity = im_limits::ChatLinesInHandOver) : m_capacity(capacity) {}

    Push push(const OnlineUser& from, const std::string& text);
    // The oldest `most` lines queued, in arrival order. `more` tells whether lines remain, in which
    // case the taker is due again and no push wakes it; otherwise the next push does.
    std::vector<Line> take(size_t most, bool* more);
    // Lines dropped so far because the queue was full.
    uint64_t dropped() const;

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::deque<Line> m_lines;
    bool m_wakePending = false;
    uint64_t m_dropped = 0;
};
