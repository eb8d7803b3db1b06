// Tests of the watch over the connections of offers waiting for their answer: a sender's close or
// reset is told once, bytes sent early are not, and an unwatched connection is not looked at.
#include "OfferWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What the watch tells, kept for the test.
struct Told {
    std::mutex mutex;
    std::condition_variable changed;
    std::multiset<OfferWatch::Key> keys;

    void add(OfferWatch::Key key)
    {
        std::lock_guard lock(mutex);
        keys.insert(key);
        changed.notify_all();
    }
    // The keys told once `count` have been, or after `wait`.
    std::multiset<OfferWatch::Key> after(size_t count, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, wait, [&] { return keys.size() >= count; });
        return keys;
    }
};

// A connected pair: the receiver's end and the sender's.
struct Connection {
    int receiver = -1;
    int sender = -1;
    Connection()
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
            receiver = pair[0];
            sender = pair[1];
        }
    }
    ~Connection()
    {
        for (int fd : {receiver, sender})
            if (fd >= 0)
                ::close(fd);
    }
    void closeSender()
    {
        ::close(sender);
        sender = -1;
    }
};

}  // namespace

TEST(OfferWatch, ASendersCloseIsToldOnceAndNothingElseIs)
{
    Told told;
    OfferWatch watch([&](OfferWatch::Key key) { told.add(key); });
    Connection closes, sendsEarly, unwatched, stays;
    ASSERT_TRUE(watch.watch(1, closes.receiver));
    ASSERT_TRUE(watch.watch(2, sendsEarly.receiver));
    ASSERT_TRUE(watch.watch(3, unwatched.receiver));
    ASSERT_TRUE(watch.watch(4, stays.receiver));

    // Bytes before the answer wake nothing; an unwatched connection's close is not told.
    ASSERT_EQ(::send(sendsEarly.sender, "x", 1, 0), 1);
    watch.unwatch(3);
    unwatched.closeSender();
    closes.closeSender();
    EXPECT_EQ(told.after(1, 5s), std::multiset<OfferWatch::Key>{1});
    EXPECT_EQ(told.after(2, 300ms), std::multiset<OfferWatch::Key>{1}) << "told once, and of nothing else";

    // A connection unwatched may be closed at once and its number used again.
    watch.unwatch(2);
    ::close(sendsEarly.receiver);
    sendsEarly.receiver = -1;
    Connection reused;
    ASSERT_TRUE(watch.watch(5, reused.receiver));
    reused.closeSender();
    EXPECT_EQ(told.after(2, 5s), (std::multiset<OfferWatch::Key>{1, 5}));
    watch.unwatch(4);
}
