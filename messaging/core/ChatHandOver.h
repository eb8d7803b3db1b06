// Chat lines on their way from the messaging thread to the GUI thread: a bounded queue that drops
// and counts what arrives while it is full, and asks for one wake-up of the taker per batch. Each
// sender (source address) has its share: while the queue is full, a line from a sender holding
// fewer lines than another takes the place of that one's newest line, and the taker takes the
// senders' lines in turns, so one sender that keeps the queue full cannot keep the others out.
#pragma once
#include "MessagingEngine.h"
#include "MessagingLimits.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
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
        Dropped,     // the queue was full and the sender held its share; the line is counted and gone
    };

    explicit ChatHandOver(size_t capacity = im_limits::ChatLinesInHandOver) : m_capacity(capacity) {}

    // Queues the line. While the queue is full, the line takes the place of the newest line of the
    // sender that holds the most, when that one holds at least two lines more than this sender
    // (the line given up is counted as dropped); otherwise the line itself is dropped and counted.
    Push push(const OnlineUser& from, const std::string& text);
    // At most `most` lines: the senders take turns, one line each per round, in the order their
    // waiting lines came; each sender's lines in arrival order. `more` tells whether lines remain,
    // in which case the taker is due again and no push wakes it; otherwise the next push does.
    std::vector<Line> take(size_t most, bool* more);
    // Lines dropped so far because the queue was full: lines refused, and lines that gave way.
    uint64_t dropped() const;
    struct Dropped {
        OnlineUser from;
        uint64_t lines = 0;
    };
    // The lines dropped since the last call, by sender (name and address): of as many senders as
    // the queue holds lines; the lines of senders past them are added to `*untold`. So the taker
    // can tell the user how many senders lost lines.
    std::vector<Dropped> takeDropped(uint64_t* untold);
    // Lines queued now, in all and from one source address.
    size_t size() const;
    size_t size(const std::string& ip) const;

private:
    void countDropped(const OnlineUser& from);

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    // The queued lines by source address; only addresses with lines have an entry.
    std::unordered_map<std::string, std::deque<Line>> m_bySender;
    // The addresses with lines, in the order they take their next line.
    std::deque<std::string> m_turns;
    size_t m_size = 0;
    bool m_wakePending = false;
    uint64_t m_dropped = 0;
    // Lines dropped since the last takeDropped(), by name and address, and of senders past them.
    std::map<std::pair<std::string, std::string>, uint64_t> m_droppedBySender;
    uint64_t m_droppedUntold = 0;
};
