// Which window a new peer takes over once the caps on peers' windows are reached.
#include "ChatDirectory.h"

#include <gtest/gtest.h>

TEST(ChatDirectoryTest, ANewPeerTakesTheWindowIdleLongestThatTheUserLeftAlone)
{
    ChatDirectory directory(2, 4);
    EXPECT_EQ(directory.reusable("192.0.2.1"), -1) << "while windows may open, none is taken over";
    EXPECT_EQ(directory.add("a", "192.0.2.1"), 0);
    EXPECT_EQ(directory.add("b", "192.0.2.1"), 1);
    EXPECT_EQ(directory.add("c", "192.0.2.1"), -1) << "the address has its share";
    EXPECT_EQ(directory.reusable("192.0.2.1"), 0) << "of the address's windows, the one idle longest";
    directory.touch(0);
    EXPECT_EQ(directory.reusable("192.0.2.1"), 1);
    EXPECT_EQ(directory.reusable("192.0.2.2"), -1) << "another address still opens windows";

    EXPECT_EQ(directory.addChosen("d", "192.0.2.2"), 2);
    EXPECT_EQ(directory.add("e", "192.0.2.3"), 3);
    EXPECT_FALSE(directory.mayOpen("192.0.2.4"));
    // Left alone and idle longest: b, then a, then e; the chosen d goes after them.
    EXPECT_EQ(directory.reusable("192.0.2.4"), 1);
    directory.touch(1);
    EXPECT_EQ(directory.reusable("192.0.2.4"), 0);
    directory.markWritten(0);
    directory.markWritten(3);
    EXPECT_EQ(directory.reusable("192.0.2.4"), 1) << "the one window the user left alone";
    directory.markWritten(1);
    EXPECT_TRUE(directory.kept(1));
    EXPECT_TRUE(directory.kept(2));
    EXPECT_EQ(directory.reusable("192.0.2.4"), 0) << "all chosen or written in: the one idle longest of them";
    directory.touch(0);
    EXPECT_EQ(directory.reusable("192.0.2.4"), 2);

    // Taken over, the window is the new peer's, as if just opened by its line.
    directory.reuse(2, "f", "192.0.2.4");
    EXPECT_EQ(directory.find("d", "192.0.2.2"), -1);
    EXPECT_EQ(directory.find("f", "192.0.2.4"), 2);
    EXPECT_EQ(directory.name(2), "f");
    EXPECT_EQ(directory.ip(2), "192.0.2.4");
    EXPECT_FALSE(directory.kept(2));
    EXPECT_EQ(directory.size(), 4u);
    EXPECT_EQ(directory.reusable("192.0.2.5"), 2) << "the window the user left alone goes first";
}

// Past the caps, the windows of names that sent one line go first, idle longest first; then the
// windows of peers that sent more; the windows the user chose or wrote in last. A flood of new
// names, a line each, so takes over its own windows again and again and leaves a conversation be.
TEST(ChatDirectoryTest, OneLineNamesGiveUpTheirWindowsBeforeAConversation)
{
    ChatDirectory directory(16, 4);
    // From the oldest: a peer that sent three lines, a name with one line, a window the user
    // chose, another name with one line.
    ASSERT_EQ(directory.add("bob", "192.0.2.2"), 0);
    directory.received(0);
    directory.received(0);
    ASSERT_EQ(directory.add("one", "198.51.100.1"), 1);
    ASSERT_EQ(directory.addChosen("carol", "192.0.2.3"), 2);
    ASSERT_EQ(directory.add("two", "198.51.100.2"), 3);
    EXPECT_EQ(directory.lines(0), 3u);
    EXPECT_EQ(directory.lines(1), 1u);

    for (int i = 0; i < 500; ++i) {
        const std::string ip = "203.0.113." + std::to_string(i % 200 + 1);
        const int given = directory.reusable(ip);
        ASSERT_TRUE(given == 1 || given == 3) << i << ": " << given;
        EXPECT_EQ(given, i % 2 == 0 ? 1 : 3) << "the one-line window idle longest";
        directory.reuse(given, "f" + std::to_string(i), ip);
        EXPECT_EQ(directory.lines(given), 1u) << "the new peer's one line";
    }
    EXPECT_EQ(directory.find("bob", "192.0.2.2"), 0);
    EXPECT_EQ(directory.find("carol", "192.0.2.3"), 2);

    // A name that writes again is a conversation now: the other one-line window goes first.
    directory.received(1);
    EXPECT_EQ(directory.reusable("203.0.113.250"), 3);
    // With no one-line window left, the conversation idle longest goes; the user's window last.
    directory.received(3);
    EXPECT_EQ(directory.reusable("203.0.113.250"), 0);
    directory.received(0);
    EXPECT_EQ(directory.reusable("203.0.113.250"), 1);
    directory.markWritten(0);
    directory.markWritten(1);
    directory.markWritten(3);
    EXPECT_EQ(directory.reusable("203.0.113.250"), 2) << "the user's windows by idleness alone";

    // Within an address that holds its share the same order holds.
    ChatDirectory shared(3, 64);
    shared.add("bob", "192.0.2.9");
    shared.received(0);
    shared.add("n1", "192.0.2.9");
    shared.add("n2", "192.0.2.9");
    EXPECT_EQ(shared.reusable("192.0.2.9"), 1);
    shared.reuse(1, "n3", "192.0.2.9");
    EXPECT_EQ(shared.reusable("192.0.2.9"), 2);
}
