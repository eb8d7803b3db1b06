// The XML calendar store: every event in memory, the whole calendar in one XML file.
#pragma once
#include "CalendarXml.h"
#include "MemoryProvider.h"

namespace cal {

class XmlCalendarStore : public MemoryProvider {
public:
    explicit XmlCalendarStore(std::string connection);

    const std::string& path() const { return m_path; }

    // Reads the file. A missing file is NotFound; a file that is not a calendar is NotAStore
    // and stays as it is. Events that cannot be read, and elements and attributes the reader
    // does not understand, are left out and named in the result's note, and the file as it was
    // is first copied aside, since the next save rewrites it. When no copy can be made, the
    // store holds what was read in memory only (memoryOnly()) and never writes the file.
    StoreResult open() override;
    // Writes an empty calendar into a new file; an existing file is never overwritten.
    StoreResult create() override;
    // Writes the whole file atomically.
    StoreResult save() override;
    // Writes the file when something changed since it was last written.
    StoreResult flush() override;

    // The file read could not be kept aside: it is left as it is, and saves write nothing.
    bool memoryOnly() const { return m_memoryOnly; }

private:
    std::string m_path;
    CalendarFileForm m_form;   // what the file said of itself, written back
    bool m_memoryOnly = false;
};

}  // namespace cal
