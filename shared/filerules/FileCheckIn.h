// One file on its way into a record store: the file opened and mapped, the append under the
// revision counter, and the upkeep of the file's watch-list line after it.
#pragma once
#include "mmap_file.h"
#include "mylib_dbm.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

// What became of the file's watch-list line after a version was stored.
enum class WatchUpkeep {
    Untouched,       // nothing to do
    Refreshed,       // an older line of this path was renewed
    Added,           // the path was added
    AlreadyListed,   // adding was asked and the path was listed already
    NotListable,     // the path holds '|' or a line end, so no line can hold it
    Failed,          // the list could not be read or written
};

// The name a version of `path` is stored under: its last component.
std::string checked_in_name(const std::string& path);

// The file being checked in, closed and unmapped on every way out.
class CheckInFile {
public:
    CheckInFile() = default;
    ~CheckInFile();
    CheckInFile(const CheckInFile&) = delete;
    CheckInFile& operator=(const CheckInFile&) = delete;

    // Opens without blocking on a pipe or device; false when it is no readable regular file.
    bool open(const std::string& path);
    // Reads the size and time again, as the file may have changed since it was opened.
    bool refresh();

    int64_t size() const { return static_cast<int64_t>(m_stat.st_size); }
    int64_t mtime() const { return static_cast<int64_t>(m_stat.st_mtime); }
    // Whether a data file of dataSize bytes can take the file without passing DBM_MAX_DATA_SIZE.
    bool fitsStore(int32_t dataSize) const { return size() <= DBM_MAX_DATA_SIZE - int64_t{dataSize}; }

    // Maps the whole file as it is now: read-only, else through mmap_file. An empty file needs no
    // mapping and gives no bytes.
    bool map();
    const void* data() const { return m_mapped ? m_map.view : nullptr; }
    // The bytes the mapping holds: the whole file when it was mapped.
    int64_t mappedSize() const { return m_mapped ? static_cast<int64_t>(m_map.h_mapping) : 0; }

private:
    void unmap();

    std::string m_path;
    int m_fd = -1;
    struct stat m_stat {};
    mmap_handle m_map;
    bool m_mapped = false;
};

enum class CheckInAppendStatus {
    Ok,
    CounterUnreadable,   // the revision counter could not be read: nothing was appended
    TooLarge,            // the data file would pass DBM_MAX_DATA_SIZE: nothing was appended
    Failed,              // the store refused the version: nothing was appended
};

struct CheckInAppend {
    CheckInAppendStatus status = CheckInAppendStatus::Ok;
    dbm_record record;                 // the new version when status is Ok
    int32_t nextRevision = 0;          // the counter after the append
    bool counterNotWritten = false;    // the version is stored, but the counter kept its old value
};

// Stores the first `bytes` bytes of the mapped file as a new version named fileName, with memo
// cut to what a record holds, taking its revision number under the lock of the counter file.
CheckInAppend append_checked_in_file(mylib_dbm& store, const std::string& counterPath, const CheckInFile& file,
                                     int64_t bytes, const std::string& fileName, const std::string& memo);

// After a version of `path` was stored: renews its watch-list line when the list exists and the
// line holds a time older than mtime, then adds the path when `add` is set. A path no line can
// hold is left out of the list, NotListable when adding was asked.
WatchUpkeep upkeep_watch_list(const std::string& listPath, const std::string& path, int64_t mtime, bool add);
// What to tell the user after a check-in whose watch-list upkeep ended so; empty when nothing.
std::string watch_upkeep_warning(WatchUpkeep upkeep);
