// The calendar XML document and the XML store: value formats, the golden file, round trips,
// the older forms, and damaged files.
#include "CalendarFiles.h"
#include "CalendarStoreFactory.h"
#include "CalendarValues.h"
#include "CalendarXml.h"
#include "FullCalendar.h"
#include "Recurrence.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "XmlCalendarStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

using namespace cal;

namespace {

// The golden file lives in the folder named by the CALENDAR_TEST_DATA macro.
std::string golden_path() { return std::string(CALENDAR_TEST_DATA) + "/golden.xtp_cal"; }

std::vector<std::string> names_in(const std::string& folder)
{
    // The entries of a folder other than "." and "..", sorted so tests can compare lists without
    // depending on readdir's order; a folder that cannot be opened gives an empty list.
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.push_back(e->d_name);
        closedir(d);
    }
    // Sorting puts a name before every name it begins, so the calendar file comes before its
    // ".bad-" copies.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(CalendarValues, DatesAreYearDayMonthAndRefusedOutOfRange)
{
    struct Case {
        Minutes t;
        const char* text;
    };
    // Stored times put the day before the month: 5 March 2009 at 9:00 is written
    // 2009-05-03T09:00:00. A midnight writes the date alone, and a time on the time-only day
    // writes the time alone. Each text must read back to the same minute.
    const Case written[] = {
        {at(2009, 3, 5, 9, 0), "2009-05-03T09:00:00"},
        {at(2024, 2, 29, 13, 5), "2024-29-02T13:05:00"},
        {at(2009, 3, 5), "2009-05-03"},
        {start_of(time_only_day()) + 8 * 60 + 30, "08:30:00"},
        {at(9999, 12, 31, 23, 59), "9999-31-12T23:59:00"},
    };
    for (const Case& c : written) {
        EXPECT_EQ(format_stored_time(c.t), c.text);
        Minutes back = 0;
        ASSERT_TRUE(parse_stored_time(c.text, back)) << c.text;
        EXPECT_EQ(back, c.t) << c.text;
    }
    struct Read {
        const char* text;
        Minutes t;
    };
    // Texts the reader takes but the writer never makes: no seconds, single digits, seconds that
    // are dropped (9:07:59 reads as 9:07), and a time alone.
    const Read accepted[] = {
        {"2009-05-03T09:07", at(2009, 3, 5, 9, 7)},
        {"2009-5-3T9:7:59", at(2009, 3, 5, 9, 7)},
        {"17:45", start_of(time_only_day()) + 17 * 60 + 45},
    };
    for (const Read& r : accepted) {
        Minutes back = 0;
        ASSERT_TRUE(parse_stored_time(r.text, back)) << r.text;
        EXPECT_EQ(back, r.t) << r.text;
    }
    // Refused: 29 February of a year that is not leap, day 32, month 13, day 0, year 99, a date
    // cut short, hour 25, minute 60, 24:00, text that is no time, the empty text, a six-digit
    // year, and an hour without minutes.
    for (const char* bad : {"2023-29-02", "2009-32-01", "2009-01-13", "2009-00-01", "0099-01-01", "2009-05", "2009-05-03T25:00",
                            "2009-05-03T10:60", "24:00", "garbage", "", "123456-01-01", "2009-05-03T09"}) {
        Minutes back = 0;
        EXPECT_FALSE(parse_stored_time(bad, back)) << bad;
    }
}

TEST(CalendarValues, BinaryBlocksAreLettersLowHalfFirst)
{
    // Each byte is written as two letters, so four bytes make eight; the block decodes back to the
    // same bytes.
    EXPECT_EQ(encode_binary_block({0x12, 0xAB, 0x00, 0xFF}), "CBLKAAPP");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(decode_binary_block("CBLKAAPP", bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x12, 0xAB, 0x00, 0xFF}));
    // Refused: an odd count of letters ("ABC"), and the texts "AQ", "ab" and "A "; the same bytes
    // vector is reused between calls.
    for (const char* bad : {"ABC", "AQ", "ab", "A "})
        EXPECT_FALSE(decode_binary_block(bad, bytes)) << bad;
}

TEST(CalendarXml, GoldenFileReadsToTheModelAndWritesBackTheSameBytes)
{
    // An empty result means the file could not be read, so the test stops there.
    const std::string bytes = readFileBytes(golden_path());
    ASSERT_FALSE(bytes.empty());
    CalendarDocument doc;
    const DecodeResult r = decode_calendar_xml(bytes, doc);
    ASSERT_TRUE(r.ok) << r.error;
    // Nothing in the golden file was refused: every part is understood.
    EXPECT_TRUE(r.refused.empty());

    // Work times are minutes from midnight: 7:30 is 450 and 16:00 is 960.
    EXPECT_EQ(doc.options.workWeekMask, 126);
    EXPECT_EQ(doc.options.firstDayOfWeek, 1);
    EXPECT_EQ(doc.options.workDayStart, 7 * 60 + 30);
    EXPECT_EQ(doc.options.workDayEnd, 16 * 60);
    EXPECT_EQ(doc.options.dayViewScaleInterval, 15);
    // The time zone block is stored as letters and comes back as these two bytes.
    EXPECT_EQ(doc.options.dayViewScale2TimeZone, (std::vector<unsigned char>{0x12, 0xAB}));
    EXPECT_FALSE(doc.options.monthViewCompressWeekendDays);
    EXPECT_TRUE(doc.options.inPlaceCreateEvent);
    ASSERT_EQ(doc.events.size(), 3u);

    const CalendarEvent& first = doc.events[0].event;
    EXPECT_EQ(first.start, at(2009, 3, 5, 9));   // 2009-05-03 is the 5th of March
    EXPECT_EQ(first.end, at(2009, 3, 5, 10));
    // XML entities in the file come back as the plain characters.
    EXPECT_EQ(first.subject, "Budget & \"plan\"");
    EXPECT_EQ(first.body, "Line one\nline two");
    EXPECT_EQ(first.importance, 1);
    // The reminder is off, yet its minutes are kept.
    EXPECT_FALSE(first.reminder);
    EXPECT_EQ(first.reminderMinutes, 15);

    const CalendarEvent& holiday = doc.events[1].event;
    EXPECT_TRUE(holiday.allDay);
    EXPECT_EQ(holiday.start, at(2009, 3, 6));
    EXPECT_EQ(holiday.reminderSound, "/usr/share/sounds/bell.wav");
    EXPECT_EQ(holiday.customIcons, (std::vector<int>{-1, -4}));
    ASSERT_EQ(holiday.properties.size(), 1u);
    EXPECT_EQ(holiday.properties[0].variantType, 7);

    const StoredEvent& series = doc.events[2];
    ASSERT_TRUE(series.pattern);
    EXPECT_EQ(series.pattern->type, RecurrenceType::Weekly);
    EXPECT_EQ(series.pattern->data2, 10);
    EXPECT_EQ(series.pattern->endKind, EndKind::AfterCount);
    EXPECT_EQ(series.pattern->occurrences, 10);
    // The pattern starts on 2 March 2009, before the window expanded below.
    EXPECT_EQ(series.pattern->patternStart, day_of(at(2009, 3, 2)));
    EXPECT_EQ(series.pattern->properties.size(), 5u);
    ASSERT_EQ(series.pattern->exceptions.size(), 2u);
    EXPECT_TRUE(series.pattern->exceptions[1].exceptionDeleted);
    // What the series shows in its second week: Wednesday the 4th, the moved Monday on Tuesday
    // the 10th, and the removed Wednesday gone.
    const auto shown = expand(series, at(2009, 3, 4), at(2009, 3, 12));
    // Two occurrences fall between 4 and 12 March.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].start, at(2009, 3, 4, 14));
    EXPECT_EQ(shown[1].start, at(2009, 3, 10, 15));
    ASSERT_EQ(doc.schedules.size(), 1u);
    EXPECT_EQ(doc.schedules[0].name, "Home");

    // Writing the model back gives the file's exact bytes, so the golden file fixes the writer's
    // order, spacing and escaping.
    EXPECT_EQ(encode_calendar_xml(doc), bytes);
}

TEST(CalendarXml, EveryFieldRoundTrips)
{
    // full_calendar gives a document with every field set, so a field the writer or reader drops
    // shows as a difference.
    const CalendarDocument doc = full_calendar();
    const std::string text = encode_calendar_xml(doc);
    CalendarDocument back;
    const DecodeResult r = decode_calendar_xml(text, back);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.refused.empty());
    ASSERT_EQ(back.events.size(), doc.events.size());
    for (std::size_t i = 0; i < doc.events.size(); ++i)
        EXPECT_EQ(back.events[i], doc.events[i]) << "event " << i;
    EXPECT_EQ(back.options, doc.options);
    EXPECT_EQ(back.schedules, doc.schedules);
    // A second write of what was read equals the first, so nothing drifts from save to save.
    EXPECT_EQ(encode_calendar_xml(back), text);
}

// Events are read one after another into the same memory: a bare event after a full one, and
// a full one after a bare one, each come back as written.
TEST(CalendarXml, EachEventIsReadFromItsOwnElementAlone)
{
    const CalendarDocument full = full_calendar();
    CalendarDocument doc;
    EventId id = 1;
    // Each event of the full calendar is followed by a bare one with only an id, start and end;
    // ids are new and unique, and a pattern's masterId follows its event's new id.
    for (const StoredEvent& e : full.events) {
        StoredEvent copy = e;
        copy.event.id = id++;
        if (copy.pattern)
            copy.pattern->masterId = copy.event.id;
        doc.events.push_back(copy);
        StoredEvent bare;
        bare.event.id = id++;
        bare.event.start = e.event.start;
        // End equal to start: a bare event of no length.
        bare.event.end = e.event.start;
        doc.events.push_back(bare);
    }
    CalendarDocument back;
    const DecodeResult r = decode_calendar_xml(encode_calendar_xml(doc), back);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.refused.empty());
    // A bare event that came back with anything of the full one before it fails here.
    ASSERT_EQ(back.events.size(), doc.events.size());
    for (std::size_t i = 0; i < doc.events.size(); ++i)
        EXPECT_EQ(back.events[i], doc.events[i]) << "event " << i;
}

// A file read piece by piece reads as the whole text does, whatever the size of the pieces; a
// text that ends early is refused.
TEST(CalendarXml, PiecesOfAnySizeReadAsTheWholeText)
{
    const std::string text = encode_calendar_xml(full_calendar());
    CalendarDocument whole;
    ASSERT_TRUE(decode_calendar_xml(text, whole).ok);
    // Reads the text through a callback that hands out at most piece bytes at a time and stops
    // after length bytes; events go to a sink instead of doc.events and are put back afterwards so
    // doc can be compared whole.
    const auto read_in_pieces = [&](std::size_t piece, std::size_t length, CalendarDocument& doc) {
        std::size_t at = 0;
        std::vector<StoredEvent> events;
        const DecodeResult r = decode_calendar_xml(
            [&](char* into, std::size_t room) {
                // Never more than the room offered, the piece size or what is left: with room
                // 4096, piece 7 and 3 bytes left, 3 are copied; once nothing is left 0 is
                // returned, the end of the text.
                const std::size_t n = std::min({room, piece, length - at});
                std::memcpy(into, text.data() + at, n);
                at += n;
                return n;
            },
            doc, [&](StoredEvent&& e) { events.push_back(std::move(e)); });
        doc.events = std::move(events);
        return r;
    };
    // One byte, an odd size, a common buffer size, and the whole text at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, text.size()}) {
        CalendarDocument doc;
        const DecodeResult r = read_in_pieces(piece, text.size(), doc);
        ASSERT_TRUE(r.ok) << piece << ": " << r.error;
        EXPECT_EQ(doc, whole) << piece;
    }
    CalendarDocument doc;
    // Only half the text: it ends early and is refused.
    EXPECT_FALSE(read_in_pieces(4096, text.size() / 2, doc).ok);
}

// Written in pieces, the text is the whole text cut where the pieces were handed on.
TEST(CalendarXml, WrittenInPiecesTheTextIsTheSame)
{
    const CalendarDocument full = full_calendar();
    std::vector<StoredEvent> many;
    // 5000 events, cycling over full_calendar's events with fresh ids, make a text long enough to
    // be handed on in more than two pieces.
    for (EventId id = 1; many.size() < 5000; ++id) {
        StoredEvent e = full.events[id % full.events.size()];
        e.event.id = id;
        many.push_back(e);
    }
    // The writer takes pointers to events; they point into many, which must stay alive until
    // writing ends.
    std::vector<const StoredEvent*> events;
    for (const StoredEvent& e : many)
        events.push_back(&e);
    const std::string whole = encode_calendar_xml(full.form, full.options, events, full.schedules);
    std::string joined, out;
    int pieces = 0;
    // Every piece is passed to the callback and nothing stays in out; joined, the pieces are the
    // text written at once.
    encode_calendar_xml(full.form, full.options, events, full.schedules, out, [&](const std::string& piece) {
        joined += piece;
        ++pieces;
    });
    EXPECT_TRUE(out.empty());
    EXPECT_GT(pieces, 2);
    EXPECT_EQ(joined, whole);
}

// An EventID used again is refused the second time, in whatever order the numbers come.
TEST(CalendarXml, ANumberUsedAgainIsRefusedInAnyOrder)
{
    // Orders with repeats after, before and between other numbers, and a lone repeat.
    const std::vector<std::vector<int>> orders = {{1, 2, 2}, {3, 1, 3}, {5, 2, 4, 2, 5}, {1, 3, 2, 3, 4}, {7, 7}, {2, 1}};
    for (const std::vector<int>& ids : orders) {
        std::string events;
        std::vector<EventId> expected;
        // expected keeps each number at its first appearance: {5, 2, 4, 2, 5} gives 5, 2, 4, with
        // two refusals.
        for (const int id : ids) {
            events += "<Event EventID=\"" + std::to_string(id) +
                      R"(" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00"/>)";
            if (std::find(expected.begin(), expected.end(), static_cast<EventId>(id)) == expected.end())
                expected.push_back(static_cast<EventId>(id));
        }
        CalendarDocument doc;
        const DecodeResult r =
            decode_calendar_xml("<Calendar CompactMode=\"1\" Version=\"1\"><Options/><Events>" + events + "</Events></Calendar>", doc);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<EventId> read;
        for (const StoredEvent& e : doc.events)
            read.push_back(e.event.id);
        EXPECT_EQ(read, expected) << ::testing::PrintToString(ids);
        // One refusal for each repeat.
        EXPECT_EQ(r.refused.size(), ids.size() - expected.size()) << ::testing::PrintToString(ids);
    }
}

TEST(CalendarXml, DefaultsAreLeftOutAndOrderIsFixed)
{
    CalendarDocument doc;
    StoredEvent plain;
    // A plain event with only a start, an end and an empty subject.
    plain.event = event_at(at(2009, 3, 5, 9), at(2009, 3, 5, 10), "");
    plain.event.id = 1;
    doc.events.push_back(plain);
    StoredEvent counted;
    counted.event = event_at(at(2009, 3, 5, 9), at(2009, 3, 5, 10), "c");
    counted.event.id = 2;
    counted.event.state = RecurrenceState::Master;
    // A daily series ended after 10 occurrences; the next one has no end.
    counted.pattern = RecurrencePattern::daily(1).startingOn(day_of(at(2009, 3, 5))).endingAfter(10);
    counted.pattern->id = 1;
    doc.events.push_back(counted);
    // endless starts as a copy of counted and gets its own event and pattern ids.
    StoredEvent endless = counted;
    endless.event.id = 3;
    endless.pattern = RecurrencePattern::daily(1).startingOn(day_of(at(2009, 3, 5)));
    endless.pattern->id = 2;
    doc.events.push_back(endless);
    const std::string text = encode_calendar_xml(doc);

    // rfind from position 0 tests that the text begins with the declaration and the root element.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Calendar CompactMode=\"1\" Version=\"1\">\n", 0), 0u);
    // Options at their defaults keep only the work day times; the three sections come in the order
    // options, events, schedules.
    const auto options = text.find("<Options WorkDayStartTime=\"08:00:00\" WorkDayEndTime=\"17:00:00\"/>");
    const auto events = text.find("<Events>");
    const auto schedules = text.find("<EventsSchedules/>");
    ASSERT_NE(options, std::string::npos);
    EXPECT_LT(options, events);
    EXPECT_LT(events, schedules);
    // A plain event is written with its times and its empty property and icon lists, indented, and
    // nothing else.
    EXPECT_NE(text.find("<Event EventID=\"1\" StartTime=\"2009-05-03T09:00:00\" EndTime=\"2009-05-03T10:00:00\" "
                        "CreationTime=\"2024-02-01T03:04:00\" LastModificationTime=\"2024-02-01T03:04:00\">\n"
                        "      <CustomProperties/>\n      <CustomIcons/>\n    </Event>"),
              std::string::npos)
        << text;
    // Attributes at their defaults are left out; no pattern ends on a date, so no end date
    // appears.
    for (const char* absent : {"Importance=", "IsReminder=", "ReminderMinutesBeforeStart=", "Version=\"2\"", "PatternEndDate"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The counted series writes its end method and count together.
    EXPECT_NE(text.find("UseEndMethod=\"1\" EndAfterOccurrences=\"10\""), std::string::npos);
    // The endless series has none of the three end attributes.
    const std::string third = text.substr(text.find("<Pattern PatternID=\"2\""));
    const std::string thirdPattern = third.substr(0, third.find('>'));
    for (const char* absent : {"UseEndMethod", "PatternEndDate", "EndAfterOccurrences"})
        EXPECT_EQ(thirdPattern.find(absent), std::string::npos) << thirdPattern;
}

TEST(CalendarXml, OlderFormsAreRead)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // The same two events and schedule in two older forms: numbered item names with Count
    // attributes, and, with CompactMode 0, values held in child elements.
    const Case cases[] = {
        {"count lists", R"(<?xml version="1.0"?><Calendar CompactMode="1" Version="1"><Options/>
            <Events Count="2"><Event0 EventID="4" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="a">
              <CustomProperties Count="1"><CustomProperty0 Name="n" Value="v" VariantType="8"/></CustomProperties>
              <CustomIcons Count="1"><IconID0 Value="-4"/></CustomIcons></Event0>
            <Event1 EventID="5" Version="1" StartTime="2009-05-03" EndTime="2009-05-03" Subject="b" Description="old body" IsReminder="1"/></Events>
            <EventsSchedules Count="1"><Schedule0 ID="2" Name="s"/></EventsSchedules></Calendar>)"},
        {"values in child elements", R"(<Calendar CompactMode="0" Version="1"><Options><WorkWeekMask>3</WorkWeekMask></Options>
            <Events><Event><EventID>4</EventID><StartTime>2009-05-03T09:00:00</StartTime><EndTime>2009-05-03T10:00:00</EndTime>
              <Subject>a</Subject><CustomProperties><CustomProperty><Name>n</Name><Value>v</Value><VariantType>8</VariantType></CustomProperty></CustomProperties>
              <CustomIcons><IconID><Value>-4</Value></IconID></CustomIcons></Event>
            <Event><Version>1</Version><EventID>5</EventID><StartTime>2009-05-03</StartTime><EndTime>2009-05-03</EndTime><Subject>b</Subject>
              <Description>old body</Description><IsReminder>1</IsReminder></Event></Events>
            <EventsSchedules><Schedule><ID>2</ID><Name>s</Name></Schedule></EventsSchedules></Calendar>)"},
    };
    for (const Case& c : cases) {
        CalendarDocument doc;
        const DecodeResult r = decode_calendar_xml(c.text, doc);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_TRUE(r.refused.empty()) << c.name;
        // Both events are read from each form, the second of version 1.
        ASSERT_EQ(doc.events.size(), 2u) << c.name;
        EXPECT_EQ(doc.events[0].event.subject, "a");
        EXPECT_EQ(doc.events[0].event.properties, (std::vector<CustomProperty>{{"n", "v", 8}})) << c.name;
        EXPECT_EQ(doc.events[0].event.customIcons, std::vector<int>{-4}) << c.name;
        // An event of version 1 keeps its body in "Description" and has no reminder flag.
        EXPECT_EQ(doc.events[1].event.body, "old body") << c.name;
        EXPECT_FALSE(doc.events[1].event.reminder) << c.name;
        ASSERT_EQ(doc.schedules.size(), 1u) << c.name;
        EXPECT_EQ(doc.schedules[0].id, 2u);
    }
}

TEST(CalendarXml, BadValuesAreRefusedPerEventWithTheRestKept)
{
    // A good event with id 1 comes first in each text; each case adds one bad event after it, and
    // one case reuses that id.
    const std::string good = R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good"/>)";
    struct Case {
        const char* name;
        std::string event;
    };
    const Case cases[] = {
        {"day 32", R"(<Event EventID="2" StartTime="2009-32-03T09:00:00" EndTime="2009-05-03T10:00:00"/>)"},
        {"no start", R"(<Event EventID="2" EndTime="2009-05-03T10:00:00"/>)"},
        {"ends before it starts", R"(<Event EventID="2" StartTime="2009-05-03T10:00:00" EndTime="2009-05-03T09:00:00"/>)"},
        {"id not a number", R"(<Event EventID="x2" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00"/>)"},
        {"id too large", R"(<Event EventID="99999999999" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00"/>)"},
        {"id used twice", R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00"/>)"},
        {"occurrence stored", R"(<Event EventID="2" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" RecurrenceState="2"/>)"},
        {"master without pattern", R"(<Event EventID="2" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" RecurrenceState="1"/>)"},
        {"unknown pattern type", R"(<Event EventID="2" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" RecurrenceState="1">
            <Pattern PatternID="1" StartTime="09:00:00" RecurrenceType="9" PatternStartDate="2009-05-03"/></Event>)"},
        {"unknown end kind", R"(<Event EventID="2" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" RecurrenceState="1">
            <Pattern PatternID="1" StartTime="09:00:00" RecurrenceType="1" PatternStartDate="2009-05-03" UseEndMethod="7"/></Event>)"},
        {"pattern without end date", R"(<Event EventID="2" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" RecurrenceState="1">
            <Pattern PatternID="1" StartTime="09:00:00" RecurrenceType="1" PatternStartDate="2009-05-03" UseEndMethod="0"/></Event>)"},
    };
    for (const Case& c : cases) {
        const std::string text = "<Calendar CompactMode=\"1\" Version=\"1\"><Options/><Events>" + good + c.event + "</Events></Calendar>";
        CalendarDocument doc;
        const DecodeResult r = decode_calendar_xml(text, doc);
        // A bad event costs only itself: the text still reads, the good event is kept and exactly
        // one refusal is reported.
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        ASSERT_EQ(doc.events.size(), 1u) << c.name;
        EXPECT_EQ(doc.events[0].event.subject, "good") << c.name;
        ASSERT_EQ(r.refused.size(), 1u) << c.name;
    }

    // A malformed time zone block leaves the option out, and the calendar is read.
    CalendarDocument doc;
    const DecodeResult r = decode_calendar_xml(
        R"(<Calendar><Options DayView_Scale2TimeZone="ABC" WorkWeekMask="200"/><Events/></Calendar>)", doc);
    ASSERT_TRUE(r.ok);
    // Two refusals: the time zone block and the work week mask of 200.
    EXPECT_EQ(r.refused.size(), 2u);
    EXPECT_TRUE(doc.options.dayViewScale2TimeZone.empty());
    // The refused mask leaves the value the options fall back to.
    EXPECT_EQ(doc.options.workWeekMask, 62);
}

// Every list child, every other element and every attribute is either read or named: a save
// rewrites the file with only what was read, so nothing may be passed over in silence. Each case
// has good events beside what it tests.
TEST(CalendarXml, EveryPartIsReadOrNamedWithTheGoodEventsKept)
{
    const std::string good = R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good"/>)";
    // Numbered events, with values in child elements, for the counted-list cases.
    const std::string counted0 = R"(<Event0><EventID>4</EventID><StartTime>2009-05-03T09:00:00</StartTime>)"
                                 R"(<EndTime>2009-05-03T10:00:00</EndTime><Subject>first</Subject></Event0>)";
    const std::string counted1 = R"(<Event1><EventID>5</EventID><StartTime>2009-06-03T09:00:00</StartTime>)"
                                 R"(<EndTime>2009-06-03T10:00:00</EndTime><Subject>second</Subject></Event1>)";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> subjects;   // what is read
        std::vector<std::string> named;      // what the refusals must name, one line each
    };
    // Wraps an event list into a CompactMode 1 calendar with empty options and schedules.
    const auto compact = [](const std::string& events) {
        return "<Calendar CompactMode=\"1\" Version=\"1\"><Options/>" + events + "<EventsSchedules/></Calendar>";
    };
    // `good` with something put in before the end of its start tag.
    const auto goodWith = [&](const std::string& more) { return std::string(good).insert(good.size() - 2, more); };
    const std::string goodEvents = compact("<Events>" + good + "</Events>");
    // Replaces only the first occurrence of what.
    const auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        return text.replace(text.find(what), what.size(), with);
    };
    // A series holding a pattern and an exception, with something put into the start tag of each,
    // and into the exception.
    const auto series = [](const std::string& inPattern, const std::string& inException, const std::string& held = "") {
        // One master event with a pattern and one exception; held, when given, becomes the
        // exception's content.
        return R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good" RecurrenceState="1">)"
               R"(<Pattern PatternID="1" StartTime="09:00:00" RecurrenceType="1" PatternStartDate="2009-05-03")" + inPattern + "/>" +
               R"(<Exception EventID="1" StartTime="2009-06-03T09:00:00" EndTime="2009-06-03T10:00:00" RecurrenceState="3")"
               R"( RException_StartTimeOrig="2009-05-03T09:00:00" RException_EndTimeOrig="2009-05-03T10:00:00")" + inException +
               (held.empty() ? "/>" : ">" + held + "</Exception>") + "</Event>";
    };
    // The good event with values in child elements and CompactMode 0, for the cases of that form.
    const std::string valuesInElements =
        R"(<Calendar CompactMode="0" Version="1"><Options><WorkWeekMask>3</WorkWeekMask></Options><Events><Event>)"
        R"(<EventID>1</EventID><StartTime>2009-05-03T09:00:00</StartTime><EndTime>2009-05-03T10:00:00</EndTime>)"
        R"(<Subject>good</Subject></Event></Events></Calendar>)";
    // Each case gives the subjects read, in order, and the texts its refusals must contain, one
    // per refusal in order; an empty list means nothing was refused.
    const Case cases[] = {
        {"misspelt item", compact("<Events><Evnt EventID=\"2\" StartTime=\"2009-05-03T09:00:00\"/>" + good + "</Events>"),
         {"good"}, {"<Evnt>"}},
        {"counted list, values in child elements, Count attribute",
         "<Calendar CompactMode=\"0\" Version=\"1\"><Options/><Events Count=\"2\">" + counted0 + counted1 + "</Events></Calendar>",
         {"first", "second"}, {}},
        {"counted list, values in child elements, Count element",
         "<Calendar CompactMode=\"0\" Version=\"1\"><Options/><Events><Count>2</Count><Version>1</Version>" + counted0 + counted1 +
             "</Events></Calendar>",
         {"first", "second"}, {}},
        {"counted list with a stranger",
         compact(R"(<Events Count="3"><Event0 EventID="4" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="first"/>)"
                 R"(<Item2 EventID="6"/><Event1 EventID="5" StartTime="2009-06-03T09:00:00" EndTime="2009-06-03T10:00:00" Subject="second"/></Events>)"),
         {"first", "second"}, {"<Item2>"}},
        {"numbered items without a Count", compact("<Events><Event7 EventID=\"7\"/>" + good + "</Events>"), {"good"}, {"<Event7>"}},
        {"unknown custom property element",
         compact(R"(<Events><Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good">)"
                 R"(<CustomProperties><CustomProperty Name="a" Value="b"/><Prop Name="lost"/></CustomProperties></Event></Events>)"),
         {"good"}, {"<Prop>"}},
        {"unknown icon element",
         compact(R"(<Events><Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good">)"
                 R"(<CustomIcons><IconID Value="-1"/><Icon Value="-4"/></CustomIcons></Event></Events>)"),
         {"good"}, {"<Icon>"}},
        {"unknown part of an event",
         compact(R"(<Events><Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good">)"
                 R"(<Attendees/></Event></Events>)"),
         {"good"}, {"<Attendees>"}},
        {"unknown schedule element",
         replaced(goodEvents, "<EventsSchedules/>", "<EventsSchedules><Schedule ID=\"1\" Name=\"a\"/><Owner ID=\"2\"/></EventsSchedules>"),
         {"good"}, {"<Owner>"}},
        // Attributes of each element the reader knows, and elements where it reads none.
        {"unknown attribute of an event", compact("<Events>" + goodWith(" ColorX=\"red\"") + "</Events>"), {"good"},
         {"attribute ColorX=\"red\" in event 1 \"good\""}},
        {"unknown attribute of the calendar", replaced(goodEvents, "Version=\"1\">", "Version=\"1\" Owner=\"me\">"), {"good"},
         {"Owner=\"me\" in the calendar"}},
        {"unknown option", replaced(goodEvents, "<Options/>", "<Options WorkWeekMask=\"3\" Theme=\"dark\"/>"), {"good"},
         {"Theme=\"dark\" in the options"}},
        {"element in the options", replaced(goodEvents, "<Options/>", "<Options><Theme/></Options>"), {"good"},
         {"<Theme> in the options"}},
        {"unknown attribute of a list", replaced(goodEvents, "<Events>", "<Events Sorted=\"1\">"), {"good"},
         {"Sorted=\"1\" in the event list"}},
        {"unknown attribute of a custom property and of a custom icon",
         compact(R"(<Events><Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good">)"
                 R"(<CustomProperties><CustomProperty Name="a" Value="b" Hidden="1"/></CustomProperties>)"
                 R"(<CustomIcons><IconID Value="-1" Size="16"/></CustomIcons></Event></Events>)"),
         {"good"}, {"Hidden=\"1\" in a custom property of event 1", "Size=\"16\" in a custom icon of event 1"}},
        {"unknown attribute of a pattern and of an exception", compact("<Events>" + series(" Every=\"2\"", " Moved=\"yes\"") + "</Events>"),
         {"good"}, {"Every=\"2\" in the pattern of event 1", "Moved=\"yes\" in an exception of event 1"}},
        {"element in an exception", compact("<Events>" + series("", "", "<CustomIcons/><Attendees/>") + "</Events>"),
         {"good"}, {"<Attendees> in an exception of event 1"}},
        {"unknown attribute of a schedule",
         replaced(goodEvents, "<EventsSchedules/>", "<EventsSchedules><Schedule ID=\"1\" Name=\"a\" Color=\"3\"/></EventsSchedules>"),
         {"good"}, {"Color=\"3\" in a schedule"}},
        {"unknown element in the calendar", replaced(goodEvents, "<EventsSchedules/>", "<EventsSchedules/><Tasks><Task Id=\"1\"/></Tasks>"),
         {"good"}, {"<Tasks> in the calendar"}},
        {"a second event list", replaced(goodEvents, "<EventsSchedules/>", "<Events>" + goodWith("") + "</Events><EventsSchedules/>"),
         {"good"}, {"only the first <Events> of the calendar is read"}},
        {"a second custom property list",
         compact(R"(<Events><Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good">)"
                 R"(<CustomProperties/><CustomProperties><CustomProperty Name="a" Value="b"/></CustomProperties></Event></Events>)"),
         {"good"}, {"only the first <CustomProperties> of an event is read"}},
        {"values in child elements, an unknown one",
         replaced(valuesInElements, "<Subject>good</Subject>", "<Subject>good</Subject><Color>red</Color>"), {"good"},
         {"<Color> in event 1 \"good\""}},
        {"values in child elements, one twice",
         replaced(valuesInElements, "<Subject>good</Subject>", "<Subject>good</Subject><Subject>bad</Subject>"), {"good"},
         {"only the first <Subject> of an event is read"}},
        {"values in child elements, an unknown attribute", replaced(valuesInElements, "<Event>", "<Event Color=\"red\">"), {"good"},
         {"Color=\"red\" in event 1 \"good\""}},
        {"values in child elements, an unknown option", replaced(valuesInElements, "</Options>", "<Theme>dark</Theme></Options>"),
         {"good"}, {"<Theme> in the options"}},
        // What the reader knows from older files and from either form is read without a word.
        {"values in child elements, every known name", replaced(valuesInElements, "<Subject>good</Subject>",
                                                                "<Subject>good</Subject><Version>1</Version><Description>d</Description>"
                                                                "<IsReminder>1</IsReminder><CustomProperties/>"),
         {"good"}, {}},
        {"attributes of an older file", compact("<Events Count=\"1\" Version=\"1\">" +
                                                replaced(goodWith(" Version=\"1\" Description=\"d\" IsReminder=\"1\""), "<Event ", "<Event0 ") +
                                                "</Events>"),
         {"good"}, {}},
    };
    for (const Case& c : cases) {
        CalendarDocument doc;
        const DecodeResult r = decode_calendar_xml(c.text, doc);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        std::vector<std::string> subjects;
        for (const StoredEvent& e : doc.events)
            subjects.push_back(e.event.subject);
        EXPECT_EQ(subjects, c.subjects) << c.name;
        // The refusals must be exactly as many as named, each containing its named text at the
        // same position.
        ASSERT_EQ(r.refused.size(), c.named.size()) << c.name;
        for (std::size_t i = 0; i < c.named.size(); ++i)
            EXPECT_NE(r.refused[i].find(c.named[i]), std::string::npos) << c.name << ": " << r.refused[i];
    }
}

// The store: a file with anything left out is copied aside as it is opened, before a save can
// rewrite it, and the message names what was left out; a file read whole (such as one the store
// wrote itself) is neither copied nor reported.
TEST(XmlCalendarStore, WhatIsNotUnderstoodIsKeptAsideAndToldBeforeASave)
{
    // events is how many events the store reads; named is a text the open note must contain, or
    // empty when nothing is left out.
    struct Case {
        const char* name;
        std::string text;
        std::size_t events;
        const char* named;   // empty: nothing left out
    };
    // A complete file of two events, which the cases below change in one place.
    const std::string twoEvents =
        R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
        R"(<Calendar CompactMode="1" Version="1"><Options/><Events>)"
        R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="first"/>)"
        R"(<Event EventID="2" StartTime="2009-06-03T09:00:00" EndTime="2009-06-03T10:00:00" Subject="second"/>)"
        R"(</Events><EventsSchedules/></Calendar>)";
    const auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        return text.replace(text.find(what), what.size(), with);
    };
    const Case cases[] = {
        {"misspelt item", R"(<Calendar CompactMode="1" Version="1"><Options/><Events><Evnt EventID="2" StartTime="2009-05-03T09:00:00"/>)"
                          R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="good"/></Events></Calendar>)",
         1, "<Evnt>"},
        {"counted list with CompactMode 0",
         R"(<Calendar CompactMode="0" Version="1"><Options/><Events Count="2"><Event0><EventID>4</EventID>)"
         R"(<StartTime>2009-05-03T09:00:00</StartTime><EndTime>2009-05-03T10:00:00</EndTime></Event0><Event1><EventID>5</EventID>)"
         R"(<StartTime>2009-06-03T09:00:00</StartTime><EndTime>2009-06-03T10:00:00</EndTime></Event1></Events></Calendar>)",
         2, ""},
        {"unknown attribute of an event", replaced(twoEvents, "Subject=\"second\"", "Subject=\"second\" ColorX=\"red\""), 2,
         "ColorX=\"red\" in event 2 \"second\""},
        {"unknown element in the calendar",
         replaced(twoEvents, "<EventsSchedules/>", "<EventsSchedules/>\n<Tasks><Task Subject=\"call\"/></Tasks>"), 2,
         "<Tasks> in the calendar"},
        {"a file the store wrote itself", encode_calendar_xml(full_calendar()), full_calendar().events.size(), ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The file the store opens in the folder given by the connection.
        const std::string file = dir.file("tesmar.xtp_cal");
        ASSERT_TRUE(writeFileBytes(file, c.text));
        {
            // A scope of its own, so this store is gone before the file is opened again below.
            XmlCalendarStore store(xml_store_connection(dir.path()));
            const StoreResult r = store.open();
            ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
            EXPECT_EQ(store.storedEvents().size(), c.events) << c.name;
            // Kept aside (or not) before the save.
            const auto names = names_in(dir.path());
            // An empty named text means nothing is left out.
            if (*c.named) {
                EXPECT_NE(r.note.find(c.named), std::string::npos) << c.name << ": " << r.note;
                // The file and one copy beside it; sorted names put the file first.
                ASSERT_EQ(names.size(), 2u) << c.name;
                EXPECT_EQ(names[0], "tesmar.xtp_cal") << c.name;
                EXPECT_EQ(names[1].rfind("tesmar.xtp_cal.bad-", 0), 0u) << c.name;
                // The copy holds the file's bytes as they were before any save.
                EXPECT_EQ(readFileBytes(dir.file(names[1])), c.text) << c.name;
                // The note names the copy so the user can find it.
                EXPECT_NE(r.note.find(names[1]), std::string::npos) << c.name;
            } else {
                EXPECT_TRUE(r.note.empty()) << c.name << ": " << r.note;
                EXPECT_EQ(names, std::vector<std::string>{"tesmar.xtp_cal"}) << c.name;
            }
            ASSERT_TRUE(store.save().ok);
            // The save rewrote the file without what was not understood, and left the copy alone.
            EXPECT_EQ(names_in(dir.path()), names) << c.name;
            if (*c.named) {
                EXPECT_NE(readFileBytes(file), c.text) << c.name;
                EXPECT_EQ(readFileBytes(dir.file(names[1])), c.text) << c.name;
            }
        }
        // What was read survives the rewrite, and the file the store wrote raises nothing.
        XmlCalendarStore again(xml_store_connection(dir.path()));
        const StoreResult r = again.open();
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_TRUE(r.note.empty()) << c.name << ": " << r.note;
        EXPECT_EQ(again.storedEvents().size(), c.events) << c.name;
    }
}

TEST(CalendarXml, DocumentsThatAreNoCalendarAreRefusedWhole)
{
    const std::string full = encode_calendar_xml(full_calendar());
    // Cut in half, the wrong root element, empty, not XML, forty opening brackets, and 200 nested
    // calendar elements never closed.
    const std::string cases[] = {
        full.substr(0, full.size() / 2),
        "<Agenda CompactMode=\"1\"><Events/></Agenda>",
        "",
        "not xml at all",
        std::string(40, '<'),
        [] {
            std::string deep;
            for (int i = 0; i < 200; ++i)
                deep += "<Calendar>";
            return deep;
        }(),
    };
    for (const std::string& text : cases) {
        CalendarDocument doc;
        const DecodeResult r = decode_calendar_xml(text, doc);
        // Refused whole, each with an error text, rather than read as a calendar with refusals.
        EXPECT_FALSE(r.ok) << text.substr(0, 60);
        EXPECT_FALSE(r.error.empty());
    }
}

// Broken UTF-8 becomes U+FFFD, one for each byte that begins no character (even with
// continuation bytes after it: written as they were they would leave a file that no longer
// reads), and the characters XML cannot hold are left out.
TEST(CalendarXml, TextsThatXmlCannotCarryAreWrittenSoTheFileStillReads)
{
    // The UTF-8 bytes of U+FFFD.
    const std::string fffd = "\xEF\xBF\xBD";
    // In the first case the lone lead byte becomes one U+FFFD, while the control byte and the
    // character after "ctl" are dropped, leaving two spaces each; in the others each byte of the
    // invalid run becomes one U+FFFD, so three bytes give three.
    const struct {
        std::string subject;
        std::string readBack;
    } cases[] = {
        {"bad \xC3 utf8 \x01 ctl \xEF\xBF\xBF end", "bad " + fffd + " utf8  ctl  end"},
        {"a\xF5\x80\x80z", "a" + fffd + fffd + fffd + "z"},
        {"\xFF", fffd},
        {"\xF8\x88\x80\x80\x80", fffd + fffd + fffd + fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},   // a surrogate
        {"\xC0\xAF", fffd + fffd},               // overlong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readBack);
        CalendarDocument doc;
        StoredEvent e;
        e.event = event_at(at(2024, 1, 1, 9), at(2024, 1, 1, 10), c.subject);
        e.event.id = 1;
        doc.events.push_back(e);
        CalendarDocument back;
        // Written and read back: the written file must still read, and gives the cleaned text.
        const DecodeResult r = decode_calendar_xml(encode_calendar_xml(doc), back);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(back.events.size(), 1u);
        EXPECT_EQ(back.events[0].event.subject, c.readBack);
    }
}

TEST(XmlCalendarStore, SavesAtomicallyAndOpensWhatItSaved)
{
    TempDir dir;
    const std::string connection = xml_store_connection(dir.path());
    XmlCalendarStore store(connection);
    // An empty folder has no file to open.
    StoreResult r = store.open();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, StoreFailure::NotFound);
    // create makes the file; a second create finds it there.
    ASSERT_TRUE(store.create().ok);
    EXPECT_TRUE(fileExists(dir.file("tesmar.xtp_cal")));
    EXPECT_EQ(store.create().failure, StoreFailure::Exists);

    const CalendarDocument doc = full_calendar();
    int changes = 0;
    // The listener counts changes: one for the options, one for the schedules and one per event
    // added.
    store.setChangeListener([&] { ++changes; });
    store.setOptions(doc.options);
    store.setSchedules(doc.schedules);
    for (StoredEvent e : doc.events)
        ASSERT_TRUE(store.addEvent(e).ok);
    EXPECT_EQ(changes, 2 + static_cast<int>(doc.events.size()));
    // After the flush only the calendar file is in the folder: the save leaves no work file beside
    // it.
    ASSERT_TRUE(store.flush().ok);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"tesmar.xtp_cal"});

    XmlCalendarStore again(connection);
    r = again.open();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.note.empty());
    EXPECT_EQ(again.options(), doc.options);
    EXPECT_EQ(again.schedules(), doc.schedules);
    // The reopened store holds the same events as the one that wrote them.
    EXPECT_EQ(again.storedEvents(), store.storedEvents());
    // The XML store reports the memory store kind.
    EXPECT_EQ(again.kind(), MemoryStoreKind);
}

TEST(XmlCalendarStore, AFileWithUnreadableEventsIsCopiedAsideBeforeItIsRewritten)
{
    TempDir dir;
    // Two events, the second on day 45 of the month field, which cannot be read.
    const std::string text = R"(<?xml version="1.0"?><Calendar CompactMode="1" Version="1"><Options/><Events>
        <Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="kept"/>
        <Event EventID="2" StartTime="2009-45-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="bad date"/>
        </Events><EventsSchedules/></Calendar>)";
    ASSERT_TRUE(writeFileBytes(dir.file("tesmar.xtp_cal"), text));
    XmlCalendarStore store(xml_store_connection(dir.path()));
    const StoreResult r = store.open();
    ASSERT_TRUE(r.ok) << r.error;
    // The note names the unreadable event by its subject.
    EXPECT_NE(r.note.find("bad date"), std::string::npos) << r.note;
    ASSERT_EQ(store.storedEvents().size(), 1u);
    const auto names = names_in(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "tesmar.xtp_cal");
    EXPECT_EQ(names[1].rfind("tesmar.xtp_cal.bad-", 0), 0u);
    // The copy aside holds the file exactly as it was before any rewrite.
    EXPECT_EQ(readFileBytes(dir.file(names[1])), text);
    EXPECT_NE(r.note.find(names[1]), std::string::npos);
}

// A start killed after it copied the file aside left that copy: the next start names it instead
// of making a second one of the same bytes. A copy of other bytes is no such copy.
TEST(XmlCalendarStore, ACopyOfTheSameBytesIsNotMadeAgain)
{
    TempDir dir;
    const std::string text = R"(<?xml version="1.0"?><Calendar CompactMode="1" Version="1"><Options/><Events>)"
                             R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" ColorX="red"/>)"
                             R"(</Events><EventsSchedules/></Calendar>)";
    ASSERT_TRUE(writeFileBytes(dir.file("tesmar.xtp_cal"), text));
    // A copy with a newline added is other bytes and does not count; the later copy has the same
    // bytes.
    ASSERT_TRUE(writeFileBytes(dir.file("tesmar.xtp_cal.bad-20240101-000000"), text + "\n"));
    ASSERT_TRUE(writeFileBytes(dir.file("tesmar.xtp_cal.bad-20240101-000001"), text));
    const std::vector<std::string> before = names_in(dir.path());
    // Each start that is cut short before its save finds the file as it was.
    for (int start = 0; start < 2; ++start) {
        XmlCalendarStore store(xml_store_connection(dir.path()));
        const StoreResult r = store.open();
        ASSERT_TRUE(r.ok) << r.error;
        // The note names the copy with the same bytes, not the one that differs.
        EXPECT_NE(r.note.find("kept as " + dir.file("tesmar.xtp_cal.bad-20240101-000001") + "."), std::string::npos)
            << r.note;
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

// The times an event keeps of itself (made, last changed) have seconds: a save after a change of
// another event writes them as they were read. Midnight with seconds is no whole day, and a time
// alone keeps its seconds too.
TEST(XmlCalendarStore, CreationAndModificationTimesKeepTheirSecondsThroughASave)
{
    // Full times with seconds, a midnight with seconds beside a time alone, and a date alone
    // beside a time with zero seconds.
    const struct {
        const char* created;
        const char* modified;
    } cases[] = {
        {"2009-01-03T08:15:42", "2009-02-03T23:59:59"},
        {"2009-01-03T00:00:07", "08:30:15"},
        {"2009-01-03", "2009-01-03T08:16:00"},
    };
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
                       R"(<Calendar CompactMode="1" Version="1"><Options/><Events>)";
    EventId id = 1;
    for (const auto& c : cases)
        text += "<Event EventID=\"" + std::to_string(id++) +
                R"(" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" CreationTime=")" + c.created +
                "\" LastModificationTime=\"" + c.modified + "\"/>";
    // A fourth event, id 9, is the only one changed.
    text += R"(<Event EventID="9" StartTime="2009-06-03T09:00:00" EndTime="2009-06-03T10:00:00" Subject="other"/>)"
            "</Events><EventsSchedules/></Calendar>";
    TempDir dir;
    ASSERT_TRUE(writeFileBytes(dir.file("tesmar.xtp_cal"), text));
    {
        XmlCalendarStore store(xml_store_connection(dir.path()));
        const StoreResult r = store.open();
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.note.empty()) << r.note;
        // Only event 9 changes; the save still rewrites the whole file.
        CalendarEvent other = store.storedEvent(9)->event;
        other.subject = "moved";
        // Its modification time changes; the others' must not.
        other.modified = at(2024, 5, 6, 7, 8);
        ASSERT_TRUE(store.changeEvent(other).ok);
        ASSERT_TRUE(store.save().ok);
    }
    const std::string saved = readFileBytes(dir.file("tesmar.xtp_cal"));
    id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created);
        // The unchanged events are written with their times as they were read, their start tags
        // ending there.
        EXPECT_NE(saved.find("<Event EventID=\"" + std::to_string(id++) +
                             R"(" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" CreationTime=")" +
                             c.created + "\" LastModificationTime=\"" + c.modified + "\">"),
                  std::string::npos)
            << saved;
    }
}

// Every attribute the file format documents is read without a word and written back as it was
// read: versions at their defaults raise nothing, make no copy and stay unwritten; other versions
// and a date locale are written again. An event of version 1 keeps its body in "Description", until
// it has a reminder, which only a later version holds.
TEST(XmlCalendarStore, DocumentedVersionsAreReadAndWrittenBack)
{
    // Builds a file whose arguments go into the start tags of the root, options, event list, first
    // event, its pattern, its property and icon lists, and schedules. The first event is a series
    // master; the second is of version 1 with its body in Description.
    const auto file = [](const std::string& root, const std::string& options, const std::string& eventList,
                         const std::string& event, const std::string& pattern, const std::string& lists,
                         const std::string& schedules) {
        return R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n<Calendar CompactMode=\"1\"" + root + "><Options" + options +
               "/><Events" + eventList + "><Event" + event +
               R"( EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" RecurrenceState="1">)"
               "<CustomProperties" + lists + "/><CustomIcons" + lists + "/><Pattern" + pattern +
               R"( PatternID="1" StartTime="09:00:00" RecurrenceType="1" RecurrenceOpt_Data2="1" PatternStartDate="2009-05-03">)"
               "<CustomProperties" + lists + "/></Pattern></Event>" +
               R"(<Event Version="1" EventID="2" StartTime="2009-05-04T09:00:00" EndTime="2009-05-04T10:00:00" Description="old body"/>)"
               "</Events><EventsSchedules" + schedules + "/></Calendar>";
    };
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> written;
        std::vector<std::string> unwritten;
    } cases[] = {
        {"the defaults", file(" Version=\"1\" Locale=\"-1\"", " Version=\"3\"", "", " Version=\"2\"", " Version=\"1\"",
                              " Version=\"1\"", " Version=\"2\""),
         {"<Calendar CompactMode=\"1\" Version=\"1\">", "<Options WorkDayStartTime=", "<Event EventID=\"1\"",
          "<Pattern PatternID=\"1\"", "<EventsSchedules/>", "<Events>", "<CustomProperties/>", "<CustomIcons/>"},
         {"Locale"}},
        {"other versions", file(" Version=\"2\" Locale=\"1033\"", " Version=\"4\"", " Version=\"6\"", " Version=\"3\"",
                                " Version=\"2\"", " Version=\"5\"", " Version=\"3\""),
         {"<Calendar CompactMode=\"1\" Version=\"2\" Locale=\"1033\">", "<Options Version=\"4\" WorkDayStartTime=",
          "<Event Version=\"3\" EventID=\"1\"", "<Pattern Version=\"2\" PatternID=\"1\"", "<EventsSchedules Version=\"3\"/>",
          "<Events Version=\"6\">", "<CustomProperties Version=\"5\"/>", "<CustomIcons Version=\"5\"/>"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("tesmar.xtp_cal");
        ASSERT_TRUE(writeFileBytes(path, c.text));
        {
            XmlCalendarStore store(xml_store_connection(dir.path()));
            const StoreResult r = store.open();
            ASSERT_TRUE(r.ok) << r.error;
            // Nothing is named and no copy is made.
            EXPECT_TRUE(r.note.empty()) << r.note;
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"tesmar.xtp_cal"});
            ASSERT_EQ(store.storedEvents().size(), 2u);
            // The version 1 event's Description is read as its body.
            EXPECT_EQ(store.storedEvent(2)->event.body, "old body");
            ASSERT_TRUE(store.save().ok);
        }
        const std::string saved = readFileBytes(path);
        for (const std::string& part : c.written)
            EXPECT_NE(saved.find(part), std::string::npos) << part << "\n" << saved;
        for (const std::string& part : c.unwritten)
            EXPECT_EQ(saved.find(part), std::string::npos) << part << "\n" << saved;
        // Unchanged, the old event is written back in its old form, Version 1 and Description.
        EXPECT_NE(saved.find(R"(<Event Version="1" EventID="2" StartTime="2009-05-04T09:00:00" EndTime="2009-05-04T10:00:00" )"
                             R"(Description="old body")"),
                  std::string::npos)
            << saved;

        // Read again: the same, and nothing named. The old event given a reminder takes the form
        // that holds one.
        XmlCalendarStore again(xml_store_connection(dir.path()));
        const StoreResult r = again.open();
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.note.empty()) << r.note;
        // Giving the old event a reminder needs the later form: it is written without Version,
        // with Body and IsReminder.
        CalendarEvent old = again.storedEvent(2)->event;
        old.reminder = true;
        ASSERT_TRUE(again.changeEvent(old).ok);
        ASSERT_TRUE(again.save().ok);
        EXPECT_NE(readFileBytes(path).find(R"(<Event EventID="2" StartTime="2009-05-04T09:00:00" EndTime="2009-05-04T10:00:00" )"
                                           R"(Body="old body" IsReminder="1")"),
                  std::string::npos)
            << readFileBytes(path);
        // The later form reads back with both reminder and body.
        XmlCalendarStore third(xml_store_connection(dir.path()));
        ASSERT_TRUE(third.open().ok);
        EXPECT_TRUE(third.storedEvent(2)->event.reminder);
        EXPECT_EQ(third.storedEvent(2)->event.body, "old body");
    }

    // The body under the name the event's version does not use is not read, and is named.
    const std::string both = file("", "", "", "", "", "", "");
    CalendarDocument doc;
    const DecodeResult r = decode_calendar_xml(
        std::string(both).insert(both.find(" Description="), " Body=\"newer body\""), doc);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.refused.size(), 1u);
    // Event 2 is of version 1, so Body is left out and named.
    EXPECT_NE(r.refused[0].find("Body=\"newer body\" in event 2 left out"), std::string::npos) << r.refused[0];
}

TEST(CalendarStoreChoice, WithoutADatabaseTheXmlFileIsUsedOrMade)
{
    TempDir dir;
    // A default maker makes no database, so only the XML file can be chosen.
    const DatabaseStoreMaker none;
    {
        // An empty folder: the file is made and the store is on disk, not in memory only.
        StoreChoice c = choose_calendar_store(dir.path(), none);
        ASSERT_TRUE(c.store);
        EXPECT_TRUE(c.created);
        EXPECT_FALSE(c.memoryOnly);
        EXPECT_TRUE(fileExists(dir.file("tesmar.xtp_cal")));
        StoredEvent e;
        e.event = event_at(at(2024, 1, 1, 9), at(2024, 1, 1, 10), "kept");
        ASSERT_TRUE(c.store->addEvent(e).ok);
        ASSERT_TRUE(c.store->save().ok);
    }
    // The second choice opens the saved file: nothing made, nothing to tell, and the event is
    // there.
    StoreChoice c = choose_calendar_store(dir.path(), none);
    EXPECT_FALSE(c.created);
    EXPECT_TRUE(c.messages.empty());
    ASSERT_EQ(c.store->storedEvents().size(), 1u);

    // A file that is not a calendar is set aside, never deleted, and a new one is started.
    ASSERT_TRUE(writeFileBytes(dir.file("tesmar.xtp_cal"), "<Calendar><Events><Event"));
    c = choose_calendar_store(dir.path(), none);
    // A new file is started, and the one message names the copy set aside.
    EXPECT_TRUE(c.created);
    ASSERT_EQ(c.messages.size(), 1u);
    const auto names = names_in(dir.path());
    ASSERT_EQ(names.size(), 2u);
    // Sorted, the set-aside copy comes after the new file and holds the old bytes.
    EXPECT_EQ(readFileBytes(dir.file(names[1])), "<Calendar><Events><Event");
    EXPECT_NE(c.messages[0].find(names[1]), std::string::npos);
}

namespace {

// A database store that is not there yet and is made without a word: whatever the choice makes
// of it shows as a new database.
class NewDatabase : public MemoryProvider {
public:
    using MemoryProvider::MemoryProvider;
    // Reports the database kind, so a choice that made and kept one shows below.
    int kind() const override { return DatabaseStoreKind; }
    // Opening always fails as not found, the state of a database not made yet.
    StoreResult open() override { return StoreResult::fail("no database yet", StoreFailure::NotFound); }
};

}  // namespace

// A calendar file that cannot be read, or whose unread parts cannot be kept aside (here: a folder
// an ordinary user may not write to), is left as it is, and no store is made beside it, which
// would be chosen from the next start on: the calendar shows what could be read, in memory only,
// and the user is told why.
TEST(CalendarStoreChoice, AFileThatCannotBeReadOrKeptAsideIsLeftAndNoStoreIsMade)
{
    // Event 2 has an unknown attribute, so opening needs a copy aside, which the folder will not
    // allow.
    const std::string unknownPart = R"(<?xml version="1.0"?><Calendar CompactMode="1" Version="1"><Options/><Events>)"
                                    R"(<Event EventID="1" StartTime="2009-05-03T09:00:00" EndTime="2009-05-03T10:00:00" Subject="kept"/>)"
                                    R"(<Event EventID="2" StartTime="2009-06-03T09:00:00" EndTime="2009-06-03T10:00:00" ColorX="red"/>)"
                                    R"(</Events><EventsSchedules/></Calendar>)";
    const struct {
        const char* name;
        std::optional<std::string> bytes;   // none: a folder in place of the file
        std::size_t events;
        const char* told;
        const char* why;
    } cases[] = {
        {"unread parts and no copy", unknownPart, 2, "could not be kept aside (", "Permission denied"},
        {"not a calendar and not set aside", std::string("<Calendar><Events><Event"), 0, "could not be set aside (",
         "Permission denied"},
        {"not readable", std::nullopt, 0, "cannot be read (", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("tesmar.xtp_cal");
        if (c.bytes) {
            ASSERT_TRUE(writeFileBytes(path, *c.bytes));
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        } else {
            // A folder where the file should be, which the store cannot read as a file.
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        }
        // Mode 0755: an ordinary user can read the folder but not write to it.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        // The choice runs as an ordinary user; each failed check appends to the text, which must
        // come back empty.
        const std::string problems = run_unprivileged([&]() -> std::string {
            std::string out;
            StoreChoice choice = choose_calendar_store(dir.path(), [](const std::string& connection) {
                return std::make_unique<NewDatabase>(connection);
            });
            // No store, a database store or a newly made store all count as a new store.
            if (!choice.store || choice.store->kind() == DatabaseStoreKind || choice.created)
                out += "a new store was made; ";
            if (!choice.memoryOnly)
                out += "not in memory only; ";
            const std::string told = choice.messages.empty() ? std::string() : choice.messages[0];
            // Exactly one message, naming what happened, why, and that the calendar is kept in
            // memory only.
            if (choice.messages.size() != 1 || told.find(c.told) == std::string::npos ||
                told.find(c.why) == std::string::npos || told.find("memory only") == std::string::npos)
                out += "the user is told '" + told + "'; ";
            // Without a store the remaining checks cannot run.
            if (!choice.store)
                return out;
            if (choice.store->storedEvents().size() != c.events)
                out += std::to_string(choice.store->storedEvents().size()) + " events shown; ";
            StoredEvent added;
            added.event = event_at(at(2024, 1, 1, 9), at(2024, 1, 1, 10), "for this run");
            // Adding and saving must still work for this run, though the folder stays as it was.
            if (!choice.store->addEvent(added) || !choice.store->save())
                out += "an event cannot be added for this run; ";
            return out;
        });
        EXPECT_EQ(problems, "");
        // The folder still holds only the calendar path: no copy, no new store.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"tesmar.xtp_cal"});
        if (c.bytes) {
            // The file's bytes are untouched.
            EXPECT_EQ(readFileBytes(path), *c.bytes);
        }
    }
}

// Work files of saves cut short are removed at start: those of processes that are gone, of an
// earlier process with this one's number, and old ones; a running process's recent one stays, and
// so does every file of the user's beside the calendar, whatever it is named.
TEST(CalendarStoreChoice, TemporaryFilesLeftBehindAreRemovedAtStart)
{
    TempDir dir;
    // A child that exits at once and is reaped, so its process number no longer names a running
    // child.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    // A child that waits until killed: a running process other than this one.
    const pid_t running = fork();
    if (running == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(running, 0);
    struct Case {
        std::string name;
        bool old;
        bool removed;
    };
    // Prefix of the store's work files: a dot, the calendar file name, then a process number and a
    // six-character suffix.
    const std::string work = ".tesmar.xtp_cal.tessaly-";
    // Removed: recent ones of the gone child and of this process, and an old one of the parent,
    // which is running. Kept: a recent one of the running child, and old files not in the work
    // file form: a number with a letter, a seven-character suffix, another prefix, and the user's
    // other files beside the calendar.
    const Case cases[] = {
        {work + std::to_string(gone) + "-a1B2c3", false, true},
        {work + std::to_string(getpid()) + "-ZZZZZZ", false, true},
        {work + std::to_string(running) + "-a1B2c3", false, false},
        {work + std::to_string(getppid()) + "-a1B2c3", true, true},   // running, but long ago: its number was reused
        {work + "12x-a1B2c3", true, false},
        {work + std::to_string(gone) + "-a1B2c3d", true, false},
        {".other.tessaly-" + std::to_string(gone) + "-a1B2c3", true, false},
        {"tesmar.xtp_cal.tmp-" + std::to_string(gone), true, false},
        {"tesmar.xtp_cal.backup", true, false},
        {"tesmar.xtp_cal.bad-20240101-000000", true, false},
    };
    for (const Case& c : cases) {
        // Each file holds the start of a calendar, so only its name and age decide whether it
        // goes.
        ASSERT_TRUE(writeFileBytes(dir.file(c.name), "<Calendar"));
        if (c.old) {
            // The modification time is set StaleTemporaryAge plus a minute in the past, the access
            // time left as it is, which makes the file old.
            const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - StaleTemporaryAge - 60, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, dir.file(c.name).c_str(), times, 0), 0);
        }
    }
    // The running child is killed only after the choice, so it is alive while work files are
    // cleaned.
    StoreChoice choice = choose_calendar_store(dir.path(), DatabaseStoreMaker{});
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    ASSERT_TRUE(choice.store);
    for (const Case& c : cases)
        EXPECT_EQ(fileExists(dir.file(c.name)), !c.removed) << c.name;
    // With no database and no file, a calendar file is made.
    EXPECT_TRUE(fileExists(dir.file("tesmar.xtp_cal")));
}

TEST(CalendarStoreChoice, FailureTexts)
{
    // A database connection gets the database wording, with the connection on its own line.
    EXPECT_EQ(create_failure_text(DatabaseStoreKind, "Provider=SQLite;Data Source='/h/conf/tesmar.db';"),
              "Database Data Provider cannot create file: \nProvider=SQLite;Data Source='/h/conf/tesmar.db';\n"
              "Probably MDAC is not installed.");
    EXPECT_EQ(create_failure_text(MemoryStoreKind, "x"), "Memory Data Provider cannot create file: \nx\nProbably MDAC is not installed.");
    // A kind not known gets the general wording.
    EXPECT_EQ(create_failure_text(9, "x"), "Data Provider cannot create file: \nx\nProbably MDAC is not installed.");
    // MapiStoreKind has its own text, without the connection.
    EXPECT_EQ(create_failure_text(MapiStoreKind, "Provider=MAPI;"), "Cannot open MAPI provider.");
}
