// The hand-over of chat lines to the GUI thread: bounded, one wake-up per batch, drops counted.
#include "ChatHandOver.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ChatHandOverTest, OneWakeUpPerBatchAndWhatDoesNotFitIsCounted)
{
    ChatHandOver handOver(3);
    const OnlineUser bob{"bob", "192.0.2.2"};
    EXPECT_EQ(handOver.push(bob, "1"), ChatHandOver::Push::QueuedWake);
    EXPECT_EQ(handOver.push(bob, "2"), ChatHandOver::Push::Queued);
    EXPECT_EQ(handOver.push(bob, "3"), ChatHandOver::Push::Queued);
    EXPECT_EQ(handOver.push(bob, "4"), ChatHandOver::Push::Dropped);
    EXPECT_EQ(handOver.dropped(), 1u);

    // A share at a time: while lines remain the taker is due again, and a push does not wake it.
    bool more = false;
    std::vector<ChatHandOver::Line> lines = handOver.take(2, &more);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "1");
    EXPECT_EQ(lines[1].text, "2");
    EXPECT_EQ(lines[0].from, bob);
    EXPECT_TRUE(more);
    EXPECT_EQ(handOver.push(bob, "5"), ChatHandOver::Push::Queued);
    lines = handOver.take(10, &more);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "3");
    EXPECT_EQ(lines[1].text, "5");
    EXPECT_FALSE(more);
    EXPECT_TRUE(handOver.take(10, &more).empty());
    EXPECT_EQ(handOver.push(bob, "6"), ChatHandOver::Push::QueuedWake) << "after the last take the next line wakes again";
    EXPECT_EQ(handOver.dropped(), 1u);
}

TEST(ChatHandOverTest, AFloodFromAnotherThreadIsHandedOverATurnsShareAtATimeOrCounted)
{
    ChatHandOver handOver;
    const size_t sent = 100000;
    std::thread flood([&] {
        for (size_t i = 0; i < sent; ++i)
            handOver.push({"bob", "192.0.2.2"}, std::string(1024, 'x'));
    });
    size_t taken = 0;
    size_t largest = 0;
    while (taken + handOver.dropped() < sent) {
        bool more = false;
        const size_t batch = handOver.take(im_limits::ChatLinesPerTurn, &more).size();
        largest = std::max(largest, batch);
        taken += batch;
        std::this_thread::yield();
    }
    flood.join();
    bool more = false;
    taken += handOver.take(im_limits::ChatLinesInHandOver, &more).size();
    EXPECT_FALSE(more);
    EXPECT_LE(largest, im_limits::ChatLinesPerTurn);
    EXPECT_EQ(taken + handOver.dropped(), sent) << "every line is either handed over or counted";
}
