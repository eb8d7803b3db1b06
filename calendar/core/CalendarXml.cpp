// The calendar XML document: written with the shared XML writer, read with the shared XML reader
// one event at a time, every value taken with a range check.
#include "CalendarXml.h"

#include "CalendarValues.h"
#include "XmlNode.h"
#include "XmlWriter.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace cal {

namespace {

// ---------------------------------------------------------------- writing

// The layout the calendar's files have always had: two blanks of indentation a level, LF, empty
// elements closed in their start tag, and every value written (broken UTF-8 as U+FFFD, the
// characters XML cannot hold left out), since a save must not fail on one odd subject.
constexpr XmlLayout Layout{"  ", "\n", ">", true, XmlEscaping{false, true}};

// Attributes are written only when they differ from their defaults.
void attr_if(XmlWriter& w, std::string_view name, int value, int def)
{
    if (value != def)
        w.attribute(name, value);
}
void attr_if(XmlWriter& w, std::string_view name, bool value, bool def)
{
    if (value != def)
        w.attribute(name, value ? 1 : 0);
}
void attr_if(XmlWriter& w, std::string_view name, const std::string& value)
{
    if (!value.empty())
        w.attribute(name, value);
}

// Events of version 1 keep their body in "Description"; events before version 2 have no reminder flag.
bool body_in_description(int version) { return version == 1; }
bool has_reminder_flag(int version) { return version >= 2; }

// The version an event is written with: its own, unless that cannot carry the reminder it has now.
int written_version(const CalendarEvent& e) { return e.reminder && !has_reminder_flag(e.version) ? 2 : e.version; }

void write_custom_properties(XmlWriter& w, const std::vector<CustomProperty>& properties, int version)
{
    w.start("CustomProperties");
    attr_if(w, "Version", version, 1);
    for (const CustomProperty& p : properties) {
        w.start("CustomProperty");
        w.attribute("Name", p.name);
        w.attribute("Value", p.value);
        w.attribute("VariantType", p.variantType);
        w.end();
    }
    w.end();
}

void write_custom_icons(XmlWriter& w, const std::vector<int>& icons, int version)
{
    w.start("CustomIcons");
    attr_if(w, "Version", version, 1);
    for (int id : icons) {
        w.start("IconID");
        w.attribute("Value", id);
        w.end();
    }
    w.end();
}

void write_event_attributes(XmlWriter& w, const CalendarEvent& e)
{
    const int version = written_version(e);
    attr_if(w, "Version", version, 2);
    attr_if(w, "EventID", static_cast<int>(e.id), 0);
    attr_if(w, "ScheduleID", static_cast<int>(e.scheduleId), 0);
    w.attribute("StartTime", format_stored_time(e.start));
    w.attribute("EndTime", format_stored_time(e.end));
    attr_if(w, "Subject", e.subject);
    attr_if(w, "Location", e.location);
    attr_if(w, body_in_description(version) ? "Description" : "Body", e.body);
    attr_if(w, "AllDayEvent", e.allDay, false);
    attr_if(w, "LabelID", e.label, 0);
    attr_if(w, "BusyStatus", e.busyStatus, 0);
    attr_if(w, "Importance", e.importance, 1);
    attr_if(w, "IsReminder", e.reminder, false);
    attr_if(w, "ReminderMinutesBeforeStart", e.reminderMinutes, 15);
    attr_if(w, "ReminderSoundFile", e.reminderSound);
    w.attribute("CreationTime", format_stored_time(e.created));
    w.attribute("LastModificationTime", format_stored_time(e.modified));
    attr_if(w, "IsMeeting", e.meeting, false);
    attr_if(w, "IsPrivate", e.isPrivate, false);
    attr_if(w, "RecurrenceState", static_cast<int>(e.state), 0);
    attr_if(w, "RecurrencePatternID", static_cast<int>(e.patternId), 0);
    if (e.state == RecurrenceState::Exception) {
        attr_if(w, "RExceptionDeleted", e.exceptionDeleted, false);
        w.attribute("RException_StartTimeOrig", format_stored_time(e.originalStart));
        w.attribute("RException_EndTimeOrig", format_stored_time(e.originalEnd));
    }
}

void write_pattern(XmlWriter& w, const RecurrencePattern& p)
{
    w.start("Pattern");
    attr_if(w, "Version", p.version, 1);
    attr_if(w, "PatternID", static_cast<int>(p.id), 0);
    w.attribute("StartTime", format_time_of_day(p.startTime));
    attr_if(w, "DurationMinutes", p.durationMinutes, 0);
    attr_if(w, "RecurrenceType", static_cast<int>(p.type), 0);
    attr_if(w, "RecurrenceOpt_Data1", p.data1, 0);
    attr_if(w, "RecurrenceOpt_Data2", p.data2, 0);
    attr_if(w, "RecurrenceOpt_Data3", p.data3, 0);
    w.attribute("PatternStartDate", format_stored_time(start_of(p.patternStart)));
    attr_if(w, "UseEndMethod", static_cast<int>(p.endKind), static_cast<int>(EndKind::None));
    if (p.endKind == EndKind::ByDate)
        w.attribute("PatternEndDate", format_stored_time(start_of(p.patternEnd)));
    if (p.endKind == EndKind::AfterCount)
        attr_if(w, "EndAfterOccurrences", p.occurrences, 1);
    attr_if(w, "MasterEventID", static_cast<int>(p.masterId), 0);
    write_custom_properties(w, p.properties, p.propertiesVersion);
    w.end();
}

void write_event(XmlWriter& w, const StoredEvent& stored)
{
    w.start("Event");
    write_event_attributes(w, stored.event);
    write_custom_properties(w, stored.event.properties, stored.event.propertiesVersion);
    write_custom_icons(w, stored.event.customIcons, stored.event.iconsVersion);
    if (stored.pattern) {
        write_pattern(w, *stored.pattern);
        for (const CalendarEvent& ex : stored.pattern->exceptions) {
            w.start("Exception");
            write_event_attributes(w, ex);
            write_custom_properties(w, ex.properties, ex.propertiesVersion);
            write_custom_icons(w, ex.customIcons, ex.iconsVersion);
            w.end();
        }
    }
    w.end();
}

void write_options(XmlWriter& w, const CalendarOptions& o)
{
    const CalendarOptions d;
    w.start("Options");
    attr_if(w, "Version", o.version, d.version);
    attr_if(w, "WorkWeekMask", o.workWeekMask, d.workWeekMask);
    attr_if(w, "FirstDayOfTheWeek", o.firstDayOfWeek, d.firstDayOfWeek);
    w.attribute("WorkDayStartTime", format_time_of_day(o.workDayStart));
    w.attribute("WorkDayEndTime", format_time_of_day(o.workDayEnd));
    attr_if(w, "EnableInPlaceEditEventSubject_ByF2", o.inPlaceEditByF2, d.inPlaceEditByF2);
    attr_if(w, "EnableInPlaceEditEventSubject_ByMouseClick", o.inPlaceEditByMouseClick, d.inPlaceEditByMouseClick);
    attr_if(w, "EnableInPlaceEditEventSubject_ByTab", o.inPlaceEditByTab, d.inPlaceEditByTab);
    attr_if(w, "EnableInPlaceEditEventSubject_AfterEventResize", o.inPlaceEditAfterResize, d.inPlaceEditAfterResize);
    attr_if(w, "EnableInPlaceCreateEvent", o.inPlaceCreateEvent, d.inPlaceCreateEvent);
    attr_if(w, "UseOutlookFontGlyphs", o.useOutlookFontGlyphs, d.useOutlookFontGlyphs);
    attr_if(w, "DayView_AutoResetBusyFlag", o.dayViewAutoResetBusyFlag, d.dayViewAutoResetBusyFlag);
    attr_if(w, "DayView_ScaleInterval", o.dayViewScaleInterval, d.dayViewScaleInterval);
    attr_if(w, "DayView_ScaleLabel", o.dayViewScaleLabel);
    attr_if(w, "DayView_Scale2Label", o.dayViewScale2Label);
    attr_if(w, "DayView_Scale2Visible", o.dayViewScale2Visible, d.dayViewScale2Visible);
    attr_if(w, "DayView_CurrentTimeMarkVisible", o.dayViewCurrentTimeMarkVisible, d.dayViewCurrentTimeMarkVisible);
    attr_if(w, "DayView_TimeScaleShowMinutes", o.dayViewTimeScaleShowMinutes, d.dayViewTimeScaleShowMinutes);
    if (!o.dayViewScale2TimeZone.empty())
        w.attribute("DayView_Scale2TimeZone", encode_binary_block(o.dayViewScale2TimeZone));
    attr_if(w, "MonthView_CompressWeekendDays", o.monthViewCompressWeekendDays, d.monthViewCompressWeekendDays);
    attr_if(w, "MonthView_ShowEndDate", o.monthViewShowEndDate, d.monthViewShowEndDate);
    attr_if(w, "MonthView_ShowTimeAsClocks", o.monthViewShowTimeAsClocks, d.monthViewShowTimeAsClocks);
    attr_if(w, "WeekView_ShowEndDate", o.weekViewShowEndDate, d.weekViewShowEndDate);
    attr_if(w, "WeekView_ShowTimeAsClocks", o.weekViewShowTimeAsClocks, d.weekViewShowTimeAsClocks);
    w.end();
}

constexpr const char* Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

void start_root(XmlWriter& w, const CalendarFileForm& form = {})
{
    w.start("Calendar");
    w.attribute("CompactMode", 1);
    w.attribute("Version", form.version);
    attr_if(w, "Locale", form.locale, -1);
}

// ---------------------------------------------------------------- reading

using Node = XmlNode;

// Deeper documents are refused; the calendar's own nest four levels.
constexpr std::size_t MaxDepth = 32;

// An event or value that cannot be taken; the reader names it and goes on with the rest.
struct Refuse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the reader knows of an element of the calendar file: its values (attributes, or with
// CompactMode 0 child elements of their names) and the elements it holds. Whatever else an
// element holds is named, since a save writes the element with only what was read. Each table
// holds every name the writer writes there (in the writer's order, which the check follows) and
// every name the reader reads, for whichever version.
struct Shape {
    std::string_view what;                     // the element in a message: "an event"
    std::span<const std::string_view> values;
    std::span<const std::string_view> parts;   // child elements, each read once
    std::string_view repeated;                 // the part that may come more than once
    bool children = true;                      // false: a list, whose items() names its children
};

constexpr std::string_view RootValues[] = {"CompactMode", "Version", "Locale"};
constexpr std::string_view RootParts[] = {"Options", "Events", "EventsSchedules"};
constexpr std::string_view ListValues[] = {"Count", "Version"};
constexpr std::string_view OptionValues[] = {
    "Version", "WorkWeekMask", "FirstDayOfTheWeek", "WorkDayStartTime", "WorkDayEndTime",
    "EnableInPlaceEditEventSubject_ByF2", "EnableInPlaceEditEventSubject_ByMouseClick",
    "EnableInPlaceEditEventSubject_ByTab", "EnableInPlaceEditEventSubject_AfterEventResize", "EnableInPlaceCreateEvent",
    "UseOutlookFontGlyphs", "DayView_AutoResetBusyFlag", "DayView_ScaleInterval", "DayView_ScaleLabel",
    "DayView_Scale2Label", "DayView_Scale2Visible", "DayView_CurrentTimeMarkVisible", "DayView_TimeScaleShowMinutes",
    "DayView_Scale2TimeZone", "MonthView_CompressWeekendDays", "MonthView_ShowEndDate", "MonthView_ShowTimeAsClocks",
    "WeekView_ShowEndDate", "WeekView_ShowTimeAsClocks"};
// An event of version 1 keeps its body in "Description" (in place of "Body") and has no reminder flag.
constexpr std::string_view EventValues[] = {
    "Version", "EventID", "ScheduleID", "StartTime", "EndTime", "Subject", "Location", "Body", "Description",
    "AllDayEvent", "LabelID", "BusyStatus", "Importance", "IsReminder", "ReminderMinutesBeforeStart",
    "ReminderSoundFile", "CreationTime", "LastModificationTime", "IsMeeting", "IsPrivate", "RecurrenceState",
    "RecurrencePatternID", "RExceptionDeleted", "RException_StartTimeOrig", "RException_EndTimeOrig"};
constexpr std::string_view EventParts[] = {"CustomProperties", "CustomIcons", "Pattern", "Exception"};
constexpr std::string_view ExceptionParts[] = {"CustomProperties", "CustomIcons"};
constexpr std::string_view PatternValues[] = {
    "Version", "PatternID", "StartTime", "DurationMinutes", "RecurrenceType", "RecurrenceOpt_Data1", "RecurrenceOpt_Data2",
    "RecurrenceOpt_Data3", "PatternStartDate", "UseEndMethod", "PatternEndDate", "EndAfterOccurrences", "MasterEventID"};
constexpr std::string_view PatternParts[] = {"CustomProperties"};
constexpr std::string_view CustomPropertyValues[] = {"Name", "Value", "VariantType"};
constexpr std::string_view IconValues[] = {"Value"};
constexpr std::string_view ScheduleValues[] = {"ID", "Name"};

constexpr Shape RootShape{"the calendar", RootValues, RootParts, {}};
constexpr Shape ListShape{"a list", ListValues, {}, {}, false};
constexpr Shape OptionsShape{"the options", OptionValues, {}, {}};
constexpr Shape EventShape{"an event", EventValues, EventParts, "Exception"};
constexpr Shape ExceptionShape{"an exception", EventValues, ExceptionParts, {}};
constexpr Shape PatternShape{"a pattern", PatternValues, PatternParts, {}};
constexpr Shape CustomPropertyShape{"a custom property", CustomPropertyValues, {}, {}};
constexpr Shape IconShape{"a custom icon", IconValues, {}, {}};
constexpr Shape ScheduleShape{"a schedule", ScheduleValues, {}, {}};

constexpr std::size_t NotListed = std::size_t(-1);
std::size_t place(std::span<const std::string_view> names, std::string_view name)
{
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? NotListed : static_cast<std::size_t>(at - names.begin());
}

// Every part and value of an element has a bit of its own when the element's children are checked.
constexpr bool fits_a_mask(const Shape& s) { return s.parts.size() + s.values.size() <= 64; }
static_assert(fits_a_mask(RootShape) && fits_a_mask(OptionsShape) && fits_a_mask(EventShape) &&
              fits_a_mask(ExceptionShape) && fits_a_mask(PatternShape) && fits_a_mask(CustomPropertyShape) &&
              fits_a_mask(IconShape) && fits_a_mask(ScheduleShape));

class Reader {
public:
    // Elements that are read past (not understood) are named in `leftOut`, so that the file is
    // kept aside and the user told before a save rewrites it without them. What the tables of
    // known names (Shape) do not hold is named only when `unknownNames` is Named: the texts of the
    // database's columns are read without that check.
    enum class UnknownNames { Named, Passed };
    Reader(bool compact, std::vector<std::string>& leftOut, UnknownNames unknownNames = UnknownNames::Named)
        : m_compact(compact), m_named(unknownNames == UnknownNames::Named), m_leftOut(leftOut)
    {
    }

    static const std::string* attribute(const Node& n, std::string_view name) { return n.attribute(name); }

    // A value from its attribute, or with CompactMode 0 from the child element of its name; a
    // file that mixes both forms still has its attributes read.
    const std::string* value(const Node& n, std::string_view name) const
    {
        if (m_compact)
            return attribute(n, name);
        if (const Node* c = n.child(name))
            return &text_of(*c);
        return attribute(n, name);
    }

    void leftOut(std::string line) const { m_leftOut.push_back(std::move(line)); }

    // Names what `n` holds beyond its `shape`: an attribute that is none of its values, and a
    // child element that is none of its parts (nor, with CompactMode 0, of its values) or that
    // comes again where only the first is read. `where` names the element.
    template <typename Where>
    void unknowns(const Node& n, const Shape& shape, const Where& where) const
    {
        if (!m_named)
            return;
        // A file the store wrote has its attributes in the table's order: each is found at once.
        std::size_t next = 0;
        const std::size_t count = shape.values.size();
        for (const XmlAttribute& a : n.attributes) {
            std::size_t k = 0;
            while (k < count && shape.values[(next + k) % count] != a.name)
                ++k;
            if (k < count) {
                next = (next + k + 1) % count;
                continue;
            }
            leftOut("an attribute " + clip(a.name) + "=\"" + clip(a.value) + "\" in " + where() +
                    " left out: it is not a value of " + std::string(shape.what));
        }
        if (!shape.children)
            return;
        // The parts and values met so far, by their place in the tables (parts first).
        std::uint64_t met = 0;
        for (const Node& c : n.children) {
            if (c.kind != Node::Kind::Element)
                continue;
            std::size_t at = place(shape.parts, c.name);
            if (at == NotListed && !m_compact) {
                at = place(shape.values, c.name);
                if (at != NotListed)
                    at += shape.parts.size();
            }
            if (at == NotListed) {
                leftOut("an element <" + clip(c.name) + "> in " + where() + " left out: it is not a part of " +
                        std::string(shape.what));
                continue;
            }
            const std::uint64_t bit = std::uint64_t(1) << at;
            if ((met & bit) && c.name != shape.repeated)
                leftOut("an element <" + clip(c.name) + "> in " + where() + " left out: only the first <" + clip(c.name) +
                        "> of " + std::string(shape.what) + " is read");
            met |= bit;
        }
    }

    int integer(const Node& n, std::string_view name, int def) const
    {
        const std::string* v = value(n, name);
        if (!v)
            return def;
        int out = 0;
        if (!parse_stored_int(*v, out))
            throw Refuse(std::string(name) + " is not a number: \"" + clip(*v) + "\"");
        return out;
    }
    int ranged(const Node& n, std::string_view name, int def, int lo, int hi) const
    {
        const int v = integer(n, name, def);
        if (v < lo || v > hi)
            throw Refuse(std::string(name) + " is out of range: " + std::to_string(v));
        return v;
    }
    bool boolean(const Node& n, std::string_view name, bool def) const { return integer(n, name, def ? 1 : 0) != 0; }
    std::string text(const Node& n, std::string_view name) const
    {
        const std::string* v = value(n, name);
        return v ? *v : std::string();
    }
    // A date-time; `def` when missing, or a refusal when `required`.
    Minutes time(const Node& n, std::string_view name, bool required, Minutes def = 0) const
    {
        return stamp(n, name, required, def).minute;
    }
    // The same to the second.
    Timestamp stamp(const Node& n, std::string_view name, bool required = false, Timestamp def = {}) const
    {
        const std::string* v = value(n, name);
        if (!v) {
            if (required)
                throw Refuse(std::string(name) + " is missing");
            return def;
        }
        Timestamp t;
        if (!parse_stored_time(*v, t))
            throw Refuse(std::string(name) + " is not a valid date: \"" + clip(*v) + "\"");
        return t;
    }

    // The items of a list: children named `item`, or in the older form, with a "Count" on the
    // list (an attribute, or with CompactMode 0 a child element), children named `item`
    // followed by their index. Any other child is named as left out of `where`.
    template <typename Where>
    std::vector<const Node*> items(const Node& list, std::string_view item, const Where& where) const
    {
        unknowns(list, ListShape, where);
        const bool counted = value(list, "Count") != nullptr;
        std::vector<const Node*> out;
        out.reserve(list.children.size());
        for (const Node& c : list.children) {
            if (c.kind != Node::Kind::Element)
                continue;
            if (c.name == item || (counted && numbered(c.name, item))) {
                out.push_back(&c);
                continue;
            }
            // With CompactMode 0 the list's own values are child elements.
            if (!m_compact && (c.name == "Count" || c.name == "Version"))
                continue;
            leftOut("an element <" + clip(c.name) + "> in " + where() + " left out: it is not a <" + std::string(item) + ">");
        }
        return out;
    }

    static bool numbered(const std::string& name, std::string_view item)
    {
        if (name.size() <= item.size() || name.compare(0, item.size(), item) != 0)
            return false;
        const std::string_view rest = std::string_view(name).substr(item.size());
        return std::all_of(rest.begin(), rest.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    }

    static const Node* child(const Node& n, std::string_view name) { return n.child(name); }

    static std::string clip(const std::string& v) { return v.size() > 40 ? v.substr(0, 40) + "..." : v; }

private:
    // All the characters directly inside an element, as one text.
    const std::string& text_of(const Node& element) const
    {
        static const std::string none;
        const std::string* only = nullptr;
        std::size_t texts = 0;
        for (const Node& c : element.children) {
            if (c.kind == Node::Kind::Text) {
                only = &c.text;
                ++texts;
            }
        }
        if (texts <= 1)
            return only ? *only : none;
        // Texts parted by comments or elements: joined once, kept while the reader lives.
        std::string& joined = m_joined.emplace_back();
        for (const Node& c : element.children)
            if (c.kind == Node::Kind::Text)
                joined += c.text;
        return joined;
    }

    bool m_compact;
    bool m_named;
    std::vector<std::string>& m_leftOut;
    mutable std::deque<std::string> m_joined;
};

std::string event_name(const Node& n, const Reader& r)
{
    std::string name = "event";
    if (const std::string* id = r.value(n, "EventID"))
        name += " " + Reader::clip(*id);
    if (const std::string* subject = r.value(n, "Subject"))
        name += " \"" + Reader::clip(*subject) + "\"";
    return name;
}

std::string pattern_name(const Node& event, const Reader& r) { return "the pattern of " + event_name(event, r); }

// `ownerName()` names the event or pattern the list belongs to, asked only when something is left out.
// The list's version goes to `version`, unless that is null.
template <typename OwnerName>
std::vector<CustomProperty> read_custom_properties(const Reader& r, const Node* list, const OwnerName& ownerName,
                                                   int* version)
{
    std::vector<CustomProperty> out;
    if (version)
        *version = list ? r.integer(*list, "Version", 1) : 1;
    if (!list)
        return out;
    const auto where = [&] { return "the custom properties of " + ownerName(); };
    for (const Node* p : r.items(*list, "CustomProperty", where)) {
        r.unknowns(*p, CustomPropertyShape, [&] { return "a custom property of " + ownerName(); });
        out.push_back({r.text(*p, "Name"), r.text(*p, "Value"), r.integer(*p, "VariantType", 8)});
    }
    return out;
}

std::vector<int> read_custom_icons(const Reader& r, const Node* list, const Node& owner, int& version)
{
    std::vector<int> out;
    version = list ? r.integer(*list, "Version", 1) : 1;
    if (!list)
        return out;
    const auto where = [&] { return "the custom icons of " + event_name(owner, r); };
    for (const Node* i : r.items(*list, "IconID", where)) {
        r.unknowns(*i, IconShape, [&] { return "a custom icon of " + event_name(owner, r); });
        out.push_back(r.integer(*i, "Value", 0));
    }
    return out;
}

constexpr int MaxId = 0x7FFFFFFF;

CalendarEvent read_event(const Reader& r, const Node& n)
{
    CalendarEvent e;
    const int version = r.integer(n, "Version", e.version);
    e.version = version;
    e.id = static_cast<EventId>(r.ranged(n, "EventID", 0, 0, MaxId));
    e.scheduleId = static_cast<std::uint32_t>(r.ranged(n, "ScheduleID", 0, 0, MaxId));
    e.start = r.time(n, "StartTime", true);
    e.end = r.time(n, "EndTime", true);
    if (e.end < e.start)
        throw Refuse("it ends before it starts");
    e.subject = r.text(n, "Subject");
    e.location = r.text(n, "Location");
    const char* bodyName = body_in_description(version) ? "Description" : "Body";
    e.body = r.text(n, bodyName);
    e.allDay = r.boolean(n, "AllDayEvent", false);
    e.label = r.integer(n, "LabelID", 0);
    e.busyStatus = r.integer(n, "BusyStatus", 0);
    e.importance = r.integer(n, "Importance", 1);
    e.reminder = has_reminder_flag(version) && r.boolean(n, "IsReminder", false);
    e.reminderMinutes = r.ranged(n, "ReminderMinutesBeforeStart", 15, -MaxId, MaxId);
    e.reminderSound = r.text(n, "ReminderSoundFile");
    e.created = r.stamp(n, "CreationTime");
    e.modified = r.stamp(n, "LastModificationTime");
    e.meeting = r.boolean(n, "IsMeeting", false);
    e.isPrivate = r.boolean(n, "IsPrivate", false);
    const int state = r.integer(n, "RecurrenceState", 0);
    if (state != 0 && state != 1 && state != 3)
        throw Refuse("RecurrenceState is not a stored state: " + std::to_string(state));
    e.state = static_cast<RecurrenceState>(state);
    e.patternId = static_cast<std::uint32_t>(r.ranged(n, "RecurrencePatternID", 0, 0, MaxId));
    if (e.state == RecurrenceState::Exception) {
        e.exceptionDeleted = r.boolean(n, "RExceptionDeleted", false);
        e.originalStart = r.time(n, "RException_StartTimeOrig", true);
        e.originalEnd = r.time(n, "RException_EndTimeOrig", true);
    }
    e.properties = read_custom_properties(r, Reader::child(n, "CustomProperties"), [&] { return event_name(n, r); },
                                          &e.propertiesVersion);
    e.customIcons = read_custom_icons(r, Reader::child(n, "CustomIcons"), n, e.iconsVersion);
    // The body under the other version's name is not read, and a save would drop it.
    const char* otherBody = body_in_description(version) ? "Body" : "Description";
    if (const std::string* other = r.value(n, otherBody))
        r.leftOut(std::string(otherBody) + "=\"" + Reader::clip(*other) + "\" in " + event_name(n, r) +
                  " left out: an event of version " + std::to_string(version) + " keeps its body in " + bodyName);
    return e;
}

// The pattern `n` of the series `event`.
RecurrencePattern read_pattern(const Reader& r, const Node& n, const Node& event)
{
    RecurrencePattern p;
    p.version = r.integer(n, "Version", p.version);
    p.id = static_cast<std::uint32_t>(r.ranged(n, "PatternID", 0, 1, MaxId));
    p.startTime = minute_of_day(r.time(n, "StartTime", true));
    p.durationMinutes = r.ranged(n, "DurationMinutes", 0, 0, MaxId);
    p.type = static_cast<RecurrenceType>(r.ranged(n, "RecurrenceType", 0, 1, 6));
    p.data1 = r.integer(n, "RecurrenceOpt_Data1", 0);
    p.data2 = r.integer(n, "RecurrenceOpt_Data2", 0);
    p.data3 = r.integer(n, "RecurrenceOpt_Data3", 0);
    p.patternStart = day_of(r.time(n, "PatternStartDate", true));
    p.endKind = static_cast<EndKind>(r.ranged(n, "UseEndMethod", 2, 0, 2));
    if (p.endKind == EndKind::ByDate)
        p.patternEnd = day_of(r.time(n, "PatternEndDate", true));
    if (p.endKind == EndKind::AfterCount)
        p.occurrences = r.ranged(n, "EndAfterOccurrences", 1, 1, MaxId);
    p.masterId = static_cast<EventId>(r.ranged(n, "MasterEventID", 0, 0, MaxId));
    p.properties = read_custom_properties(r, Reader::child(n, "CustomProperties"), [&] { return pattern_name(event, r); },
                                          &p.propertiesVersion);
    return p;
}

void read_options(const Reader& r, const Node& n, CalendarOptions& o, std::vector<std::string>& refused)
{
    const auto take = [&](const char* name, auto&& read) {
        try {
            read();
        } catch (const Refuse& why) {
            refused.push_back(std::string("option ") + name + " left at its default: " + why.what());
        }
    };
    const auto boolean = [&](const char* name, bool& field) {
        take(name, [&] { field = r.boolean(n, name, field); });
    };
    take("Version", [&] { o.version = r.integer(n, "Version", o.version); });
    take("WorkWeekMask", [&] { o.workWeekMask = r.ranged(n, "WorkWeekMask", o.workWeekMask, 0, 127); });
    take("FirstDayOfTheWeek", [&] { o.firstDayOfWeek = r.ranged(n, "FirstDayOfTheWeek", o.firstDayOfWeek, 1, 7); });
    take("WorkDayStartTime", [&] { o.workDayStart = minute_of_day(r.time(n, "WorkDayStartTime", false, o.workDayStart)); });
    take("WorkDayEndTime", [&] { o.workDayEnd = minute_of_day(r.time(n, "WorkDayEndTime", false, o.workDayEnd)); });
    boolean("EnableInPlaceEditEventSubject_ByF2", o.inPlaceEditByF2);
    boolean("EnableInPlaceEditEventSubject_ByMouseClick", o.inPlaceEditByMouseClick);
    boolean("EnableInPlaceEditEventSubject_ByTab", o.inPlaceEditByTab);
    boolean("EnableInPlaceEditEventSubject_AfterEventResize", o.inPlaceEditAfterResize);
    boolean("EnableInPlaceCreateEvent", o.inPlaceCreateEvent);
    boolean("UseOutlookFontGlyphs", o.useOutlookFontGlyphs);
    boolean("DayView_AutoResetBusyFlag", o.dayViewAutoResetBusyFlag);
    take("DayView_ScaleInterval", [&] { o.dayViewScaleInterval = r.integer(n, "DayView_ScaleInterval", o.dayViewScaleInterval); });
    o.dayViewScaleLabel = r.text(n, "DayView_ScaleLabel");
    o.dayViewScale2Label = r.text(n, "DayView_Scale2Label");
    boolean("DayView_Scale2Visible", o.dayViewScale2Visible);
    boolean("DayView_CurrentTimeMarkVisible", o.dayViewCurrentTimeMarkVisible);
    boolean("DayView_TimeScaleShowMinutes", o.dayViewTimeScaleShowMinutes);
    if (const std::string* zone = r.value(n, "DayView_Scale2TimeZone"))
        if (!decode_binary_block(*zone, o.dayViewScale2TimeZone))
            refused.push_back("option DayView_Scale2TimeZone left out: not a binary block");
    boolean("MonthView_CompressWeekendDays", o.monthViewCompressWeekendDays);
    boolean("MonthView_ShowEndDate", o.monthViewShowEndDate);
    boolean("MonthView_ShowTimeAsClocks", o.monthViewShowTimeAsClocks);
    boolean("WeekView_ShowEndDate", o.weekViewShowEndDate);
    boolean("WeekView_ShowTimeAsClocks", o.weekViewShowTimeAsClocks);
}


bool compact_mode(const Node& root)
{
    const std::string* mode = root.attribute("CompactMode");
    return !mode || *mode != "0";
}

// A parsed document whose root is `Calendar`, fed to the parser by `drive`. `take` may take
// elements as they end (see XmlTreeBuilder); what it leaves is in `root`.
template <typename Drive>
bool open_document(Drive&& drive, Node& root, DecodeResult& result, XmlTreeBuilder::Take take = {})
{
    XmlTreeBuilder builder(XmlTreeBuilder::Blanks::Keep, std::move(take));
    XmlReader reader(builder, MaxDepth);
    bool ok = false;
    try {
        ok = drive(reader);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
        return false;
    }
    if (!ok) {
        switch (reader.failure()) {
        case XmlReader::Failure::TooDeep: result.error = "elements are nested too deeply"; break;
        case XmlReader::Failure::Malformed:
            result.error = std::string(reader.errorText()) + " at line " + std::to_string(reader.line()) + ", column " +
                           std::to_string(reader.column() + 1);
            break;
        default: result.error = "out of memory"; break;
        }
        return false;
    }
    root = std::move(builder.root());
    if (root.name != "Calendar") {
        result.error = "the root element is <" + Reader::clip(root.name) + ">, not <Calendar>";
        return false;
    }
    return true;
}

bool open_document(std::string_view text, Node& root, DecodeResult& result, XmlTreeBuilder::Take take = {})
{
    return open_document([text](XmlReader& reader) { return reader.readAll(text); }, root, result, std::move(take));
}

// The events of the event list, read into `events` one at a time with every check; what is left
// out is named through the reader.
class EventListReader {
public:
    explicit EventListReader(const EventSink& take) : m_take(take) {}

    void read(const Reader& r, const Node& n)
    {
        try {
            // What the event holds beyond what is read is named, since a save writes it without.
            r.unknowns(n, EventShape, [&] { return event_name(n, r); });
            StoredEvent stored;
            stored.event = read_event(r, n);
            if (stored.event.id == 0)
                throw Refuse("it has no EventID");
            if (seen(stored.event.id))
                throw Refuse("its EventID is used by an earlier event");
            if (stored.event.state == RecurrenceState::Exception)
                throw Refuse("an exception outside its series");
            if (stored.event.state == RecurrenceState::Master)
                read_series(r, n, stored);
            remember(stored.event.id);
            m_take(std::move(stored));
        } catch (const Refuse& why) {
            r.leftOut(event_name(n, r) + " left out: " + why.what());
        }
    }

private:
    // Whether an earlier event had this number. A file written by the store lists its events by
    // rising number, which are then kept in a sorted list rather than a hash set.
    bool seen(EventId id) const
    {
        if (m_rising)
            return std::binary_search(m_inOrder.begin(), m_inOrder.end(), id);
        return m_ids.count(id) != 0;
    }
    void remember(EventId id)
    {
        if (m_rising && (m_inOrder.empty() || id > m_inOrder.back())) {
            m_inOrder.push_back(id);
            return;
        }
        if (m_rising) {
            m_ids.insert(m_inOrder.begin(), m_inOrder.end());
            m_inOrder = {};
            m_rising = false;
        }
        m_ids.insert(id);
    }

    void read_series(const Reader& r, const Node& n, StoredEvent& stored)
    {
        const Node* pattern = Reader::child(n, "Pattern");
        if (!pattern)
            throw Refuse("a recurring event without its pattern");
        r.unknowns(*pattern, PatternShape, [&] { return pattern_name(n, r); });
        RecurrencePattern p = read_pattern(r, *pattern, n);
        if (m_patternIds.count(p.id))
            throw Refuse("its PatternID is used by an earlier series");
        for (const Node& c : n.children) {
            if (c.kind != Node::Kind::Element || c.name != "Exception")
                continue;
            try {
                r.unknowns(c, ExceptionShape, [&] { return "an exception of " + event_name(n, r); });
                CalendarEvent ex = read_event(r, c);
                if (ex.state != RecurrenceState::Exception)
                    throw Refuse("RecurrenceState is not 3");
                ex.patternId = p.id;
                p.exceptions.push_back(std::move(ex));
            } catch (const Refuse& why) {
                r.leftOut("an exception of " + event_name(n, r) + " left out: " + why.what());
            }
        }
        stored.event.patternId = p.id;
        m_patternIds.insert(p.id);
        stored.pattern = std::move(p);
    }

    const EventSink& m_take;
    bool m_rising = true;            // every number so far above the one before
    std::vector<EventId> m_inOrder;  // while rising
    std::unordered_set<EventId> m_ids;
    std::unordered_set<std::uint32_t> m_patternIds;
};

// Whether `element`, ending inside the elements `open`, is an event of the first event list of
// a compact calendar file: such an event is read as soon as it ends, so that a large file never
// stands whole as a tree. The older forms are read from the whole tree.
bool streamed_event(const std::vector<Node>& open, const Node& element)
{
    if (open.size() != 2 || open[0].name != "Calendar" || !compact_mode(open[0]) || open[1].name != "Events" ||
        open[0].child("Events"))
        return false;
    return element.name == "Event" || (open[1].attribute("Count") && Reader::numbered(element.name, "Event"));
}

// The whole document, however it is fed to the parser (see decode_calendar_xml).
template <typename Drive>
DecodeResult decode_document(Drive&& drive, CalendarDocument& doc, const EventSink& take)
{
    DecodeResult result;
    CalendarDocument read;
    // What the events read as they end leave out is named after what the list itself leaves out.
    std::vector<std::string> streamedRefused;
    EventListReader events(take);
    const Reader streamReader(true, streamedRefused);
    Node root;
    const bool parsed = open_document(drive, root, result, [&](const std::vector<Node>& open, Node& element) {
        if (!streamed_event(open, element))
            return false;
        events.read(streamReader, element);
        return true;
    });
    if (!parsed)
        return result;
    const Reader r(compact_mode(root), result.refused);
    r.unknowns(root, RootShape, [] { return std::string("the calendar"); });
    // What the file says of itself; a value that is not a number is named and left at its default.
    const auto formValue = [&](const char* what, auto&& read) {
        try {
            read();
        } catch (const Refuse& why) {
            result.refused.push_back(std::string(what) + " left at its default: " + why.what());
        }
    };
    formValue("the calendar's Version", [&] { read.form.version = r.integer(root, "Version", read.form.version); });
    formValue("the calendar's Locale", [&] { read.form.locale = r.integer(root, "Locale", read.form.locale); });
    if (const Node* options = Reader::child(root, "Options")) {
        r.unknowns(*options, OptionsShape, [] { return std::string("the options"); });
        read_options(r, *options, read.options, result.refused);
    }

    if (const Node* list = Reader::child(root, "Events")) {
        if (r.value(*list, "Version"))
            formValue("the event list's Version", [&] { read.form.eventsVersion = r.integer(*list, "Version", 0); });
        const std::vector<const Node*> listed = r.items(*list, "Event", [] { return std::string("the event list"); });
        result.refused.insert(result.refused.end(), streamedRefused.begin(), streamedRefused.end());
        for (const Node* n : listed)
            events.read(r, *n);
    }
    if (const Node* schedules = Reader::child(root, "EventsSchedules")) {
        formValue("the schedule list's Version",
                  [&] { read.form.schedulesVersion = r.integer(*schedules, "Version", read.form.schedulesVersion); });
        for (const Node* s : r.items(*schedules, "Schedule", [] { return std::string("the schedule list"); })) {
            try {
                r.unknowns(*s, ScheduleShape, [] { return std::string("a schedule"); });
                read.schedules.push_back(
                    {static_cast<std::uint32_t>(r.ranged(*s, "ID", 0, 0, MaxId)), r.text(*s, "Name")});
            } catch (const Refuse& why) {
                result.refused.push_back(std::string("a schedule left out: ") + why.what());
            }
        }
    }
    doc = std::move(read);
    result.ok = true;
    return result;
}

}  // namespace

std::string encode_calendar_xml(const CalendarDocument& doc)
{
    std::vector<const StoredEvent*> events;
    events.reserve(doc.events.size());
    for (const StoredEvent& e : doc.events)
        events.push_back(&e);
    return encode_calendar_xml(doc.form, doc.options, events, doc.schedules);
}

std::string encode_calendar_xml(const CalendarFileForm& form, const CalendarOptions& options,
                                const std::vector<const StoredEvent*>& events, const std::vector<Schedule>& schedules)
{
    // About what an event takes, so the text grows in few steps.
    constexpr std::size_t BytesPerEvent = 400;
    std::string out;
    out.reserve(1024 + events.size() * BytesPerEvent);
    encode_calendar_xml(form, options, events, schedules, out, {});
    return out;
}

void encode_calendar_xml(const CalendarFileForm& form, const CalendarOptions& options,
                         const std::vector<const StoredEvent*>& events, const std::vector<Schedule>& schedules,
                         std::string& out, const TextDrain& drain)
{
    // Handed on once this much has gathered: the pieces stay in the caches and cost no more calls.
    constexpr std::size_t Piece = 256 * 1024;
    const auto handOn = [&](std::size_t atLeast) {
        if (drain && out.size() >= atLeast) {
            drain(out);
            out.clear();
        }
    };
    out += Declaration;
    XmlWriter w(out, Layout);
    start_root(w, form);
    write_options(w, options);
    w.start("Events");
    if (form.eventsVersion)
        w.attribute("Version", *form.eventsVersion);
    for (const StoredEvent* e : events) {
        write_event(w, *e);
        handOn(Piece);
    }
    w.end();
    w.start("EventsSchedules");
    attr_if(w, "Version", form.schedulesVersion, 2);
    for (const Schedule& s : schedules) {
        w.start("Schedule");
        w.attribute("ID", static_cast<int>(s.id));
        w.attribute("Name", s.name);
        w.end();
    }
    w.end();
    w.end();
    handOn(0);
}

DecodeResult decode_calendar_xml(std::string_view text, CalendarDocument& doc)
{
    std::vector<StoredEvent> events;
    const DecodeResult result = decode_calendar_xml(text, doc, [&](StoredEvent&& e) { events.push_back(std::move(e)); });
    if (result.ok)
        doc.events = std::move(events);
    return result;
}

DecodeResult decode_calendar_xml(std::string_view text, CalendarDocument& doc, const EventSink& take)
{
    return decode_document([text](XmlReader& reader) { return reader.readAll(text); }, doc, take);
}

DecodeResult decode_calendar_xml(const TextSource& source, CalendarDocument& doc, const EventSink& take)
{
    return decode_document(
        [&source](XmlReader& reader) {
            // Pieces this large cost the parser nothing more per call, and stay in the caches.
            constexpr std::size_t Piece = 256 * 1024;
            const std::unique_ptr<char[]> piece(new char[Piece]);
            for (;;) {
                const std::size_t n = source(piece.get(), Piece);
                if (!reader.feed(piece.get(), n, n == 0))
                    return false;
                if (n == 0)
                    return true;
            }
        },
        doc, take);
}


std::string encode_custom_properties_xml(const std::vector<CustomProperty>& properties)
{
    std::string out = Declaration;
    XmlWriter w(out, Layout);
    start_root(w);
    write_custom_properties(w, properties, 1);
    w.end();
    return out;
}

DecodeResult decode_custom_properties_xml(std::string_view text, std::vector<CustomProperty>& properties)
{
    DecodeResult result;
    Node root;
    if (!open_document(text, root, result))
        return result;
    // The database's column: what it holds beyond the table of known names is not looked for.
    const Reader r(compact_mode(root), result.refused, Reader::UnknownNames::Passed);
    try {
        // The store writes the column again only with the properties, in its own form.
        properties = read_custom_properties(r, Reader::child(root, "CustomProperties"), [] { return std::string("the calendar"); },
                                            nullptr);
    } catch (const Refuse& why) {
        result.error = why.what();
        return result;
    }
    result.ok = true;
    return result;
}

std::string encode_options_xml(const CalendarOptions& options)
{
    std::string out = Declaration;
    XmlWriter w(out, Layout);
    start_root(w);
    write_options(w, options);
    w.end();
    return out;
}

DecodeResult decode_options_xml(std::string_view text, CalendarOptions& options)
{
    DecodeResult result;
    Node root;
    if (!open_document(text, root, result))
        return result;
    // The database's column: what it holds beyond the table of known names is not looked for.
    const Reader r(compact_mode(root), result.refused, Reader::UnknownNames::Passed);
    CalendarOptions read;
    if (const Node* n = Reader::child(root, "Options"))
        read_options(r, *n, read, result.refused);
    options = std::move(read);
    result.ok = true;
    return result;
}

}  // namespace cal
