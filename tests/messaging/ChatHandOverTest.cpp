// The hand-over of chat lines to the GUI thread: bounded, one wake-up per batch, drops counted.
#include "ChatHandOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

namespace {

// How many of `lines` came from the address.
size_t lines_from(const std::vector<ChatHandOver::Line>& lines, const std::string& ip)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const ChatHandOver::Line& l) { return l.from.ip == ip; }));
}

}  // namespace

// One sender keeps the hand-over full, turn after turn, as a flood does: another sender's line
// still gets in, in place of the flood's newest, and comes out in the next take.
TEST(ChatHandOverTest, AnotherSendersLineGetsThroughWhileOneSenderKeepsTheQueueFull)
{
    ChatHandOver handOver;
    const OnlineUser mallory{"mallory", "192.0.2.66"};
    const OnlineUser carol{"carol", "192.0.2.3"};
    size_t pushed = 0;
    const auto flood = [&](size_t n) {
        for (size_t i = 0; i < n; ++i, ++pushed)
            handOver.push(mallory, std::to_string(pushed));
    };
    flood(im_limits::ChatLinesInHandOver + 500);
    ASSERT_EQ(handOver.size(), im_limits::ChatLinesInHandOver);
    ASSERT_EQ(handOver.dropped(), 500u);

    for (int turn = 0; turn < 5; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_EQ(handOver.size(), im_limits::ChatLinesInHandOver) << "the flood keeps the queue full";
        const std::string text = "hello " + std::to_string(turn);
        EXPECT_NE(handOver.push(carol, text), ChatHandOver::Push::Dropped) << "the other sender's line gets in";
        EXPECT_EQ(handOver.size(), im_limits::ChatLinesInHandOver) << "the bound stays";
        flood(300);  // the flood goes on: its lines do not push the other one's out
        EXPECT_EQ(handOver.size(carol.ip), 1u);

        bool more = false;
        const std::vector<ChatHandOver::Line> lines = handOver.take(im_limits::ChatLinesPerTurn, &more);
        EXPECT_EQ(lines.size(), im_limits::ChatLinesPerTurn);
        EXPECT_TRUE(more) << "the flood is still queued";
        ASSERT_EQ(lines_from(lines, carol.ip), 1u) << "the other sender's line comes out in the next take";
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.from == carol; });
        EXPECT_EQ(it->text, text);
        // The flood's lines come out in their order, with a gap where lines were dropped.
        for (size_t i = 1, last = 0; i < lines.size(); ++i) {
            if (lines[i].from != mallory)
                continue;
            const size_t n = std::stoul(lines[i].text);
            if (last != 0) {
                EXPECT_GT(n, last);
            }
            last = n;
        }
        flood(200);  // refills the queue before the next turn
    }
    bool more = false;
    while (!handOver.take(im_limits::ChatLinesPerTurn, &more).empty()) {
    }
    EXPECT_FALSE(more);
    EXPECT_EQ(handOver.size(), 0u);
}

// Several senders that flood end up with equal shares of the hand-over; the taker takes them in
// turns, one line each per round, each sender's lines in their order.
TEST(ChatHandOverTest, FloodingSendersShareTheQueueAndTakeTurns)
{
    ChatHandOver handOver(100);
    const OnlineUser a{"a", "192.0.2.10"}, b{"b", "192.0.2.11"}, c{"c", "192.0.2.12"};
    for (int i = 0; i < 300; ++i)
        handOver.push(a, "a" + std::to_string(i));
    EXPECT_EQ(handOver.size(a.ip), 100u);
    // A second sender floods as well: it takes the place of the first one's newest lines until
    // both hold half, and a sender at its share is dropped.
    for (int i = 0; i < 300; ++i)
        handOver.push(b, "b" + std::to_string(i));
    EXPECT_EQ(handOver.size(a.ip), 50u);
    EXPECT_EQ(handOver.size(b.ip), 50u);
    EXPECT_EQ(handOver.size(), 100u);
    EXPECT_EQ(handOver.dropped(), 500u) << "every line that left or never came in is counted";
    EXPECT_EQ(handOver.push(a, "more"), ChatHandOver::Push::Dropped);
    EXPECT_EQ(handOver.push(c, "c0"), ChatHandOver::Push::Queued) << "a third sender gets in";
    EXPECT_EQ(handOver.dropped(), 502u);

    bool more = false;
    std::vector<ChatHandOver::Line> lines = handOver.take(7, &more);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(more);
    std::vector<std::string> texts;
    for (const auto& l : lines)
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a0", "b0", "c0", "a1", "b1", "a2", "b2"}));
    lines = handOver.take(1000, &more);
    EXPECT_FALSE(more);
    ASSERT_EQ(lines.size(), 93u);
    // One of the two gave its newest line to the third sender; the rest come in turns, in order.
    const size_t fromA = lines_from(lines, a.ip);
    EXPECT_TRUE(fromA == 46u || fromA == 47u) << fromA;
    for (size_t i = 0; i < 2 * std::min<size_t>(fromA, 93 - fromA); ++i)
        EXPECT_EQ(lines[i].text, (i % 2 == 0 ? "a" : "b") + std::to_string(3 + i / 2)) << i;
    EXPECT_TRUE(lines.back().text == "a49" || lines.back().text == "b49") << lines.back().text;
    EXPECT_EQ(handOver.push(c, "again"), ChatHandOver::Push::QueuedWake);
}

// While another thread floods the hand-over from one address, a line from another address is
// never dropped, and the first take after it went in hands it over.
TEST(ChatHandOverTest, AnotherSendersLineComesOutInTheNextTakeDuringAFloodFromAnotherThread)
{
    ChatHandOver handOver;
    const OnlineUser carol{"carol", "192.0.2.3"};
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        while (!stop)
            handOver.push({"mallory", "192.0.2.66"}, std::string(1024, 'x'));
    });
    // The flood ends with the test, also when an assertion ends it early.
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join()
        {
            stop = true;
            thread.join();
        }
    } join{stop, flood};
    // Until the flood has filled the queue.
    while (handOver.dropped() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(handOver.push(carol, std::to_string(i)), ChatHandOver::Push::Dropped);
        bool more = false;
        const std::vector<ChatHandOver::Line> lines = handOver.take(im_limits::ChatLinesPerTurn, &more);
        ASSERT_EQ(lines_from(lines, carol.ip), 1u);
        EXPECT_LE(lines.size(), im_limits::ChatLinesPerTurn);
        EXPECT_LE(handOver.size(), im_limits::ChatLinesInHandOver);
    }
    EXPECT_GT(handOver.dropped(), 0u);
}

// Each line dropped is named by its sender for the taker, so the user can be told whose lines went:
// lines refused, and lines that gave way to another sender's. The names it keeps are bounded by
// what the queue holds; the lines of further senders are counted without theirs.
TEST(ChatHandOverTest, DroppedLinesAreHandedOnByTheirSendersWithinABound)
{
    ChatHandOver handOver(3);
    const OnlineUser a{"a", "192.0.2.10"}, b{"b", "192.0.2.11"};
    for (int i = 0; i < 5; ++i)
        handOver.push(a, std::to_string(i));
    EXPECT_EQ(handOver.push(b, "b0"), ChatHandOver::Push::Queued) << "a gives way";
    uint64_t untold = 0;
    std::vector<ChatHandOver::Dropped> dropped = handOver.takeDropped(&untold);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].from, a);
    EXPECT_EQ(dropped[0].lines, 3u);
    EXPECT_EQ(untold, 0u);
    EXPECT_TRUE(handOver.takeDropped(&untold).empty()) << "handed on once";

    // Three senders with a line each fill the queue; five more senders' lines are refused.
    bool more = false;
    handOver.take(10, &more);
    for (int i = 0; i < 8; ++i)
        handOver.push({"n" + std::to_string(i), "198.51.100." + std::to_string(i + 1)}, "x");
    dropped = handOver.takeDropped(&untold);
    ASSERT_EQ(dropped.size(), 3u);
    for (const ChatHandOver::Dropped& d : dropped) {
        EXPECT_EQ(d.lines, 1u);
        EXPECT_GE(d.from.name, "n3");
    }
    EXPECT_EQ(untold, 2u);
    EXPECT_EQ(handOver.dropped(), 8u);
}
