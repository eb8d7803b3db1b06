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
