// One file on its way into a record store: the file opened, the append under the revision
// counter, and the upkeep of the file's watch-list line after it.
#pragma once
#include "mylib_dbm.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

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

// The file being checked in, closed on every way out. Its bytes are never mapped or read here:
// the store has the kernel copy them from the open descriptor.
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

    int fd() const { return m_fd; }
    int64_t size() const { return static_cast<int64_t>(m_stat.st_size); }
    int64_t mtime() const { return static_cast<int64_t>(m_stat.st_mtime); }
    // Whether a data file of dataSize bytes can take the file without passing DBM_MAX_DATA_SIZE.
    bool fitsStore(int32_t dataSize) const { return size() <= DBM_MAX_DATA_SIZE - int64_t{dataSize}; }

private:
    int m_fd = -1;
    struct stat m_stat {};
};

enum class CheckInAppendStatus {
    Ok,
    CounterUnreadable,   // the revision counter could not be used (error says why): nothing was appended
    TooLarge,            // the data file would pass DBM_MAX_DATA_SIZE: nothing was appended
    Refused,             // the store is damaged or read-only (storeCode says which): nothing was appended
    Failed,              // the store could not take the version (error says why): nothing was appended
};

struct CheckInAppend {
    CheckInAppendStatus status = CheckInAppendStatus::Ok;
    dbm_record record;                 // the new version when status is Ok
    int32_t nextRevision = 0;          // the counter after the append
    bool counterNotWritten = false;    // the version is stored, but the counter kept its old value
    int storeCode = DBM_OK;            // the store's result when status is Refused or Failed
    int error = 0;                     // the system's error number behind a failure, or 0
};

// Stores the first `bytes` bytes of the open file as a new version named fileName, with memo
// cut to what a record holds, taking its revision number under the lock of the counter file. A
// file that holds fewer bytes by the time they are copied fails the append, which then leaves
// the store as it was.
CheckInAppend append_checked_in_file(mylib_dbm& store, const std::string& counterPath, const CheckInFile& file,
                                     int64_t bytes, const std::string& fileName, const std::string& memo);

// One file of a batch: the open file, how many of its bytes go in, the name and memo.
struct CheckInBatchItem {
    const CheckInFile* file = nullptr;
    int64_t bytes = 0;
    std::string fileName;
    std::string memo;
};

// Stores several files at once, as append_checked_in_file does one: under one lock of the counter
// file, which reserves a number for each file beforehand, and with each of the store's files
// synced once for the whole batch. One result per item, in item order.
std::vector<CheckInAppend> append_checked_in_files(mylib_dbm& store, const std::string& counterPath,
                                                   const std::vector<CheckInBatchItem>& items);

// After a version of `path` was stored: renews its watch-list line when the list exists and the
// line holds a time older than mtime, then adds the path when `add` is set. A path no line can
// hold is left out of the list, NotListable when adding was asked. `reason`, when given, receives
// for Failed what failed and why ("<path>: <cause>").
WatchUpkeep upkeep_watch_list(const std::string& listPath, const std::string& path, int64_t mtime, bool add,
                              std::string* reason = nullptr);
// What to tell the user after a check-in whose watch-list upkeep ended so, with the reason upkeep
// gave on a line of its own; empty when nothing.
std::string watch_upkeep_warning(WatchUpkeep upkeep, const std::string& reason = {});
// `text`, then `reason` on a line of its own when there is one.
std::string with_reason_line(const std::string& text, const std::string& reason);

// The text of a check-in that failed for a system reason: `text`, then the system's description
// of `error` when there is one.
std::string with_system_reason(const std::string& text, int error);
