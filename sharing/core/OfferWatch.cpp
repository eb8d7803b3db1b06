// One thread polls every waiting offer's connection for the sender's close (POLLRDHUP) or a
// failure; bytes a peer sends early wake nothing, so the watch never spins on them.
#include "OfferWatch.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

OfferWatch::OfferWatch(Withdrawn withdrawn)
    : m_withdrawn(std::move(withdrawn)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_wake >= 0)
        m_thread = std::thread(&OfferWatch::run, this);
}

OfferWatch::~OfferWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wakeUp();
    if (m_thread.joinable())
        m_thread.join();
    if (m_wake >= 0)
        ::close(m_wake);
}

void OfferWatch::wakeUp()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

bool OfferWatch::watch(Key key, int socket)
{
    if (!m_thread.joinable() || socket < 0)
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_watched[key] = socket;
    }
    wakeUp();
    return true;
}

void OfferWatch::unwatch(Key key)
{
    std::unique_lock lock(m_mutex);
    if (m_watched.erase(key) == 0)
        return;
    // The caller closes the socket next: the poll that may still look at it ends first, so its
    // number, taken by the next file opened, is never looked at in its place.
    const uint64_t seen = m_turn;
    wakeUp();
    m_looked.wait(lock, [&] { return m_turn > seen || m_stopping; });
}

void OfferWatch::run()
{
    std::vector<pollfd> fds;
    std::vector<Key> keys;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            ++m_turn;
            m_looked.notify_all();
            if (m_stopping)
                return;
            fds.assign(1, {m_wake, POLLIN, 0});
            keys.assign(1, 0);
            for (const auto& [key, socket] : m_watched) {
                fds.push_back({socket, POLLRDHUP, 0});
                keys.push_back(key);
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;   // EINTR; nothing else can fail with these descriptors
        if (fds[0].revents) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof count);
        }
        std::vector<Key> withdrawn;
        {
            std::lock_guard lock(m_mutex);
            // A key unwatched while the poll went on is not told of.
            for (size_t i = 1; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) && m_watched.erase(keys[i]) == 1)
                    withdrawn.push_back(keys[i]);
        }
        for (const Key key : withdrawn)
            m_withdrawn(key);
    }
}
