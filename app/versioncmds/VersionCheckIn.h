// One file on its way into the open repository: the checks made before a memo is asked for, then
// the append under the revision counter and the upkeep of the file's watch-list line.
#pragma once
#include "FileCheckIn.h"
#include "Home.h"
#include "OpenRepository.h"
#include "PathLimit.h"
#include "RecordRefresh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The longest memo a record holds, in bytes, without its terminator.
constexpr size_t MAX_MEMO_BYTES = DBM_MEMO_SIZE - 1;

enum class AddStatus {
    Ok,
    NoRepository,            // no repository is open: the command does nothing
    StoreNotOpen,            // the open repository's store is closed or unreadable
    StoreDamaged,            // the store is damaged: its versions can only be read
    StoreReadOnly,           // the store's files cannot be written: its versions can only be read
    EmptyPath,               // nothing was chosen: nothing is shown
    PathTooLong,
    BaselineLocked,
    NotInBaselineList,
    BaselineListUnreadable,
    AlreadyInBaseline,
    FileUnreadable,          // cannot be opened or mapped, or is not a regular file
    FileTooLarge,            // the data file would pass what the store can hold
    CounterUnreadable,       // globalid could not be used (`error` says why): nothing was appended
    AppendFailed,            // the store refused the version: nothing was appended
};

struct AddResult {
    AddStatus status = AddStatus::Ok;
    dbm_record record;                 // the new version when status is Ok
    int32_t nextRevision = 0;          // the counter after the append
    bool counterNotWritten = false;    // the version is stored, but globalid kept its old value
    WatchUpkeep watch = WatchUpkeep::Untouched;
    std::string watchReason;           // for a failed watch-list upkeep: what failed and why
    bool recordsUnreadable = false;    // stored, but the records could not be fetched again
    RecordsChange listing;             // what the commit did to the repository's records
    int error = 0;                     // the system's error number behind a failed append, or 0

    bool ok() const { return status == AddStatus::Ok; }
};

class VersionCheckIn {
public:
    // `repository` is the frame's open repository; it must outlive this object.
    VersionCheckIn(Home home, OpenRepository& repository);
    ~VersionCheckIn();
    VersionCheckIn(const VersionCheckIn&) = delete;
    VersionCheckIn& operator=(const VersionCheckIn&) = delete;

    // Whether a version can go into the open repository at all: its store is open and, for a
    // baseline, it is not locked.
    static AddStatus checkRepository(const OpenRepository& repository);

    // Every check that refuses the file before its memo is asked for. On Ok the file stays open
    // for commit(); a baseline's list and the records last fetched decide whether it may go in.
    AddStatus prepare(const std::string& path);

    // Stores the prepared file as a new version with `memo` (cut to MAX_MEMO_BYTES), taking its
    // revision number under the shared counter lock. Then renews the file's watch-list line when
    // it holds an older time, adds the path when asked, and, with `refetch`, fetches the records
    // again. A failed append leaves the records and the watch list as they were.
    AddResult commit(const std::string& memo, bool addToWatchList, bool refetch = true);

    // Stores the prepared files of one command as versions of the same repository, without memo,
    // watch-list entry or fetch, syncing the store once for all of them. One result per check-in,
    // in order; a check-in whose file cannot be read again gets FileUnreadable.
    static std::vector<AddResult> commitAll(const std::vector<VersionCheckIn*>& checkIns);

    const std::string& path() const { return m_path; }
    const std::string& fileName() const { return m_fileName; }

    // The text of a refusal. `named` gives the form that names the path, used when several
    // files are added at once. Empty for statuses that show nothing.
    static std::string message(AddStatus status, const std::string& path, bool named,
                               const std::string& repository);
    // The text of a failed commit: as above, with the system's reason when one is known, and the
    // counter's own text when the counter was used up or damaged.
    static std::string message(const AddResult& result, const std::string& path, bool named,
                               const std::string& repository);
    // The texts shown after a version was stored but a follow-up step failed; empty when none.
    static std::string warning(const AddResult& result);

private:
    static AddResult addResultOf(const CheckInAppend& append);

    Home m_home;
    OpenRepository& m_repository;
    std::string m_path;
    std::string m_fileName;
    std::unique_ptr<CheckInFile> m_source;   // open from prepare() to the end
};
