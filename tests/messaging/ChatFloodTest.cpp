// The counts of chat lines a flood drops, and when the one notice of them is due.
#include "ChatFlood.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Report = ChatFlood::Report;

// Something that happens at a time after the start: lines dropped, or a look whether a report is due.
struct Step {
    std::chrono::milliseconds at;
    const char* name;   // dropped lines of this sender; null for a look
    uint64_t lines;
    std::optional<Report> expected;   // for a look
};

Step drop(std::chrono::milliseconds at, const char* name, uint64_t lines = 1) { return {at, name, lines, std::nullopt}; }
Step look(std::chrono::milliseconds at, std::optional<Report> expected = std::nullopt)
{
    return {at, nullptr, 0, expected};
}

}  // namespace

// Timelines of floods: each is told once it has passed, a long one also while it goes on, never
// more often than one report in ChatFloodNoticeEvery; only a flood's first report brings the
// notice up.
TEST(ChatFloodTest, AFloodIsToldOnceItHasPassedAndWhileItGoesOnNowAndThen)
{
    static_assert(im_limits::ChatFloodQuiet == 2s && im_limits::ChatFloodNoticeEvery == 5s);
    struct Timeline {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Timeline> timelines = {
        {"a short flood, told once it has been quiet",
         {drop(0ms, "a"), drop(100ms, "b", 3), drop(300ms, "a"), look(1000ms), look(2299ms),
          look(2300ms, Report{5, 2, false, true, true}), look(2400ms), look(60s)}},
        {"a long flood: told after a while, brought up to date now and then, and once it has passed",
         {drop(0ms, "a"), drop(2s, "a"), drop(4s, "a"), look(4999ms), look(5s, Report{3, 1, false, false, true}),
          drop(6s, "b"), look(7s), drop(9s, "c"), look(9999ms), look(10s, Report{5, 3, false, false, false}),
          drop(11s, "c"), look(12s), look(13s), look(15s, Report{6, 3, false, true, false}), look(20s)}},
        {"a flood that stops right after a report: the report that follows says it is over",
         {drop(0ms, "a"), drop(4s, "a"), look(5s, Report{2, 1, false, false, true}), look(5999ms),
          look(6s, Report{2, 1, false, true, false}), look(30s)}},
        {"bursts with quiet between: each is a flood, told no more often than once in a while",
         {drop(0ms, "a"), look(2s, Report{1, 1, false, true, true}), drop(3s, "b"), look(5s), look(6999ms),
          look(7s, Report{1, 1, false, true, true}), drop(8s, "c"), drop(9s, "c"), look(11s),
          look(12s, Report{2, 1, false, true, true})}},
    };
    for (const Timeline& timeline : timelines) {
        SCOPED_TRACE(timeline.what);
        ChatFlood flood;
        const ChatFlood::Clock::time_point start{1h};
        for (const Step& step : timeline.steps) {
            SCOPED_TRACE(step.at.count());
            const ChatFlood::Clock::time_point now = start + step.at;
            if (step.name) {
                flood.dropped(step.name, "192.0.2.9", step.lines, now);
                continue;
            }
            const std::optional<ChatFlood::Clock::time_point> next = flood.nextDue();
            const std::optional<Report> report = flood.due(now);
            ASSERT_EQ(report.has_value(), step.expected.has_value());
            if (report) {
                EXPECT_EQ(*report, *step.expected);
                ASSERT_TRUE(next.has_value());
                EXPECT_LE(*next, now) << "nextDue() named the time";
            } else if (next) {
                EXPECT_GT(*next, now);
            }
        }
    }
}

// Lines and senders since the flood began: a sender is a name at an address; lines of senders the
// hand-over could not name count as lines, and make the senders a least number; past the senders
// it tells apart the flood still counts the lines.
TEST(ChatFloodTest, CountsLinesAndSendersAndSaysSoPlainly)
{
    const ChatFlood::Clock::time_point t{1h};
    ChatFlood flood;
    flood.dropped("bob", "192.0.2.2", 2, t);
    flood.dropped("bob", "192.0.2.3", 1, t);
    flood.dropped("bob", "192.0.2.2", 1, t);
    flood.dropped("192.0.2.2", "bob", 1, t);
    flood.dropped("eve", "192.0.2.5", 0, t);
    std::optional<Report> report = flood.due(t + 2s);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (Report{5, 3, false, true, true}));
    EXPECT_EQ(chat_flood_text(*report),
              "5 chat lines from 3 senders were dropped: more lines and new senders came than the chat windows can hold.");

    flood.dropped("bob", "192.0.2.2", 1, t + 10s);
    report = flood.due(t + 12s);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (Report{1, 1, false, true, true})) << "the next flood counts anew";
    EXPECT_EQ(chat_flood_text(*report),
              "1 chat line from 1 sender was dropped: more lines and new senders came than the chat windows can hold.");

    flood.droppedUntold(7, t + 20s);
    flood.dropped("bob", "192.0.2.2", 1, t + 20s);
    report = flood.due(t + 22s);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (Report{8, 1, true, true, true}));
    EXPECT_EQ(chat_flood_text(*report),
              "8 chat lines from at least 1 sender were dropped: more lines and new senders came than the chat "
              "windows can hold.");
    EXPECT_EQ(chat_flood_text(Report{3, 2, false, false, true}),
              "3 chat lines from 2 senders dropped so far: more lines and new senders are coming than the chat "
              "windows can hold.");

    // More senders than it tells apart: the lines all count, the senders up to the bound.
    ChatFlood many;
    const size_t senders = im_limits::ChatFloodSendersCounted + 500;
    for (size_t i = 0; i < senders; ++i)
        many.dropped("f" + std::to_string(i), "198.51.100.1", 2, t);
    many.dropped("f0", "198.51.100.1", 1, t);
    report = many.due(t + 2s);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->lines, 2 * senders + 1);
    EXPECT_EQ(report->senders, im_limits::ChatFloodSendersCounted);
    EXPECT_TRUE(report->moreSenders);
}
