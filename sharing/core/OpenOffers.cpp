// Admitting file offers: every count under one lock, so the listener's decision and the GUI
// thread's endings never miss each other.
#include "OpenOffers.h"

#include "MessagingLimits.h"

#include <sys/resource.h>

OpenOffers::OpenOffers(size_t most, size_t mostPerAddress, size_t givingWayAtOnce)
    : m_most(most), m_mostPerAddress(mostPerAddress), m_givingWayAtOnce(givingWayAtOnce)
{
}

OpenOffers::Admission OpenOffers::admit(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    const auto own = m_held.find(address);
    const Held held = own == m_held.end() ? Held{} : own->second;
    // The address's offers on their way out still hold their connections.
    if (held.open >= m_mostPerAddress)
        return {};
    Admission admission;
    if (m_open - m_owed >= m_most) {
        if (m_owed >= m_givingWayAtOnce)
            return {};   // until the program has closed those already giving way
        auto most = m_held.end();
        for (auto h = m_held.begin(); h != m_held.end(); ++h)
            if (h->first != address && (most == m_held.end() || h->second.kept() > most->second.kept()))
                most = h;
        if (most == m_held.end() || most->second.kept() <= held.kept())
            return {};
        ++most->second.owed;
        ++m_owed;
        admission.givingWay = most->first;
    }
    ++m_held[address].open;
    ++m_open;
    admission.admitted = true;
    return admission;
}

bool OpenOffers::owes(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    const auto h = m_held.find(address);
    return h != m_held.end() && h->second.owed > 0;
}

void OpenOffers::ended(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    const auto h = m_held.find(address);
    if (h == m_held.end())
        return;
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
