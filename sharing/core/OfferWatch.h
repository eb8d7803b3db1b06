// Watches the connections of file offers that wait for their user's answer, all on one thread, and
// tells when a sender has closed its connection or the connection has failed: the offer is
// withdrawn, and whatever shows it can go.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class OfferWatch {
public:
    using Key = uint64_t;
    // Called on the watch's thread, once per withdrawn offer, with the key it was watched under;
    // it hands the news on and does not block.
    using Withdrawn = std::function<void(Key)>;

    explicit OfferWatch(Withdrawn withdrawn);
    // Ends the watch's thread.
    ~OfferWatch();
    OfferWatch(const OfferWatch&) = delete;
    OfferWatch& operator=(const OfferWatch&) = delete;

    // Watches `socket`, which stays the caller's, under `key`; false when the watch cannot run.
    // A socket must not be closed while it is watched.
    bool watch(Key key, int socket);
    // Stops watching `key`; afterwards the watch no longer looks at its socket, which may then be
    // closed. A withdrawal told before the call may still be on its way.
    void unwatch(Key key);

private:
    void run();
    void wakeUp();

    Withdrawn m_withdrawn;
    int m_wake = -1;
    std::mutex m_mutex;
    std::condition_variable m_looked;
    std::map<Key, int> m_watched;
    uint64_t m_turn = 0;   // turns of the watch that took in m_watched, under m_mutex
    bool m_stopping = false;
    std::thread m_thread;
};
