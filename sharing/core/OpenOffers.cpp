// Admitting file offers: every count under one lock, so the listener's decision and the GUI
// thread's endings never miss each other.
#include "OpenOffers.h"

#include "MessagingLimits.h"

#include <algorithm>
#include <iterator>
#include <sys/resource.h>

OpenOffers::OpenOffers(size_t most, size_t mostPerAddress, size_t givingWayAtOnce)
    : m_most(most), m_mostPerAddress(mostPerAddress), m_givingWayAtOnce(givingWayAtOnce)
{
}

OpenOffers::Ticket OpenOffers::Held::nextGivingWay() const
{
    return unanswered.size() > owed ? *std::next(unanswered.begin(), static_cast<std::ptrdiff_t>(owed)) : 0;
}

OpenOffers::Admission OpenOffers::admit(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    const auto own = m_held.find(address);
    const size_t ownOpen = own == m_held.end() ? 0 : own->second.open;
    const size_t ownKept = own == m_held.end() ? 0 : own->second.kept();
    // The address's offers on their way out still hold their connections.
    if (ownOpen >= m_mostPerAddress)
        return {};
    Admission admission;
    if (m_open - m_owed >= m_most) {
        if (m_owed >= m_givingWayAtOnce)
            return {};   // until the program has closed those already giving way
        size_t mostKept = 0;
        for (const auto& [from, held] : m_held)
            if (from != address)
                mostKept = std::max(mostKept, held.kept());
        if (mostKept <= ownKept)
            return {};
        // Among the addresses holding the most, the one whose next offer to give way has waited
        // longest; when the user is answering every offer of each, the first of them, whose
        // first offer to end then pays the debt.
        auto giving = m_held.end();
        for (auto h = m_held.begin(); h != m_held.end(); ++h) {
            if (h->first == address || h->second.kept() != mostKept)
                continue;
            const Ticket next = h->second.nextGivingWay();
            const Ticket chosen = giving == m_held.end() ? 0 : giving->second.nextGivingWay();
            if (giving == m_held.end() || (next != 0 && (chosen == 0 || next < chosen)))
                giving = h;
        }
        ++giving->second.owed;
        ++m_owed;
        admission.givingWay = giving->first;
    }
    Held& held = m_held[address];
    ++held.open;
    ++m_open;
    admission.ticket = m_next++;
    held.unanswered.insert(admission.ticket);
    m_addresses[admission.ticket] = address;
    admission.admitted = true;
    return admission;
}

void OpenOffers::answering(Ticket ticket, bool answering)
{
    std::lock_guard lock(m_mutex);
    const auto a = m_addresses.find(ticket);
    if (a == m_addresses.end())
        return;
    Held& held = m_held[a->second];
    if (answering)
        held.unanswered.erase(ticket);
    else
        held.unanswered.insert(ticket);
}

bool OpenOffers::owes(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    const auto h = m_held.find(address);
    return h != m_held.end() && h->second.owed > 0;
}

OpenOffers::Ticket OpenOffers::oldestUnanswered(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    const auto h = m_held.find(address);
    return h == m_held.end() || h->second.unanswered.empty() ? 0 : *h->second.unanswered.begin();
}

void OpenOffers::ended(Ticket ticket)
{
    std::lock_guard lock(m_mutex);
    const auto a = m_addresses.find(ticket);
    if (a == m_addresses.end())
        return;
    const auto h = m_held.find(a->second);
    m_addresses.erase(a);
    if (h == m_held.end())
        return;
    h->second.unanswered.erase(ticket);
    --h->second.open;
    --m_open;
    if (h->second.owed > 0) {
        --h->second.owed;
        --m_owed;
    }
    if (h->second.open == 0)
        m_held.erase(h);
}

size_t OpenOffers::open() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

size_t open_offers_allowed()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return im_limits::open_offers_within(1024);   // the common limit, when it cannot be read
    return limit.rlim_cur == RLIM_INFINITY ? im_limits::OpenOffers : im_limits::open_offers_within(limit.rlim_cur);
}
