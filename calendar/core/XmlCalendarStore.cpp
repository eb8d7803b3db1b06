// The XML calendar store over the calendar document codec.
#include "XmlCalendarStore.h"

#include "CalendarFiles.h"
#include "CalendarXml.h"

namespace cal {

XmlCalendarStore::XmlCalendarStore(std::string connection)
    : MemoryProvider(std::move(connection)), m_path(connection_data_source(m_connection))
{
}

StoreResult XmlCalendarStore::open()
{
    PieceReader file;
    if (StoreResult r = file.open(m_path); !r)
        return r;
    CalendarDocument doc;
    // Events go into a map of their own, which becomes the store's only once the whole file is read.
    std::map<EventId, StoredEvent> events;
    const DecodeResult decoded = decode_calendar_xml(
        [&file](char* into, std::size_t room) { return file.read(into, room); }, doc, [&](StoredEvent&& e) {
            const EventId id = e.event.id;
            events.insert_or_assign(events.end(), id, std::move(e));
        });
    // A file that could not be read to its end is not judged by what was read of it.
    if (!file.failure())
        return file.failure();
    if (!decoded.ok)
        return StoreResult::fail(m_path + " is not a calendar file: " + decoded.error, StoreFailure::NotAStore);

    StoreResult result;
    bool memoryOnly = false;
    if (!decoded.refused.empty()) {
        std::string kept;
        if (StoreResult copied = set_aside(m_path, true, kept); copied) {
            result.note = "Parts of the calendar file " + m_path +
                          " could not be read and were left out; the file as it was is kept as " + kept + ".";
        } else {
            // A save would write the file without what was left out, and no copy holds it: the
            // file stays as it is, and the calendar shows what was read.
            memoryOnly = true;
            result.note = "Parts of the calendar file " + m_path +
                          " could not be read and were left out, and the file could not be kept aside (" + copied.error +
                          "). It is left as it is: the calendar shows what could be read and keeps it in memory only, so "
                          "changes made now are lost when the program ends.";
        }
        for (const std::string& line : decoded.refused)
            result.note += "\n- " + line;
    }
    m_memoryOnly = memoryOnly;
    clearEvents();
    m_form = doc.form;
    m_options = doc.options;
    m_schedules = doc.schedules;
    m_events.swap(events);
    indexLoaded();
    m_open = true;
    m_dirty = false;
    return result;
}

StoreResult XmlCalendarStore::create()
{
    if (file_exists(m_path))
        return StoreResult::fail(m_path + " already exists", StoreFailure::Exists);
    clearEvents();
    m_form = CalendarFileForm{};
    m_options = CalendarOptions{};
    m_schedules.clear();
    if (StoreResult r = write_file_atomically(m_path, encode_calendar_xml({})); !r)
        return r;
    m_memoryOnly = false;
    m_open = true;
    m_dirty = false;
    return {};
}

StoreResult XmlCalendarStore::save()
{
    if (!m_open)
        return StoreResult::fail("the calendar store is not open");
    // The file holds what was not read and could not be kept aside; the user was told so.
    if (m_memoryOnly)
        return {};
    std::vector<const StoredEvent*> events;
    events.reserve(m_events.size());
    for (const auto& [id, stored] : m_events)
        events.push_back(&stored);
    AtomicFileWriter file;
    if (StoreResult r = file.open(m_path); !r)
        return r;
    std::string piece;
    encode_calendar_xml(m_form, m_options, events, m_schedules, piece, [&file](const std::string& text) { file.write(text); });
    if (StoreResult r = file.commit(); !r)
        return r;
    m_dirty = false;
    return {};
}

StoreResult XmlCalendarStore::flush()
{
    if (!m_dirty)
        return {};
    return save();
}

}  // namespace cal
