// The rule by which senders share a bounded queue of lines: when it is full, the sender holding
// the most gives way to one holding fewer, so one sender that keeps the queue full cannot keep
// the others out.
#pragma once
#include <algorithm>
#include <cstddef>

// The entry of the sender that gives up its newest line so that a line from the sender `own`
// (end when it holds none), holding `held` lines, fits into the full queue: the sender holding the
// most, when that is another one holding at least two lines more; `end` when the new line itself
// is to go. `count(entry)` is the number of lines a sender's entry holds.
template <class It, class Count>
It sender_giving_way(It begin, It end, It own, std::size_t held, Count count)
{
    const It most = std::max_element(begin, end, [&](const auto& a, const auto& b) { return count(a) < count(b); });
    if (most == end || most == own || static_cast<std::size_t>(count(*most)) <= held + 1)
        return end;
    return most;
}
