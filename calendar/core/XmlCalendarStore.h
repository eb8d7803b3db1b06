// The XML calendar store: every event in memory, the whole calendar in one XML file.
#pragma once
#include "MemoryProvider.h"

namespace cal {

class XmlCalendarStore : public MemoryProvider {
public:
    explicit XmlCalendarStore(std::string connection);

    const std::string& path() const { return m_path; }

    // Reads the file. A missing file is NotFound; a file that is not a calendar is NotAStore
    // and stays as it is. Events that cannot be read, and elements and attributes the reader
    // does not understand, are left out and named in the result's note, and the file as it was
    // is first copied aside, since the next save rewrites it.
    StoreResult open() override;
    // Writes an empty calendar into a new file; an existing file is never overwritten.
    StoreResult create() override;
    // Writes the whole file atomically.
    StoreResult save() override;
    // Writes the file when something changed since it was last written.
    StoreResult flush() override;

private:
    std::string m_path;
};

}  // namespace cal
