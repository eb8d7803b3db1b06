// The check-in of one file into a repository of a listed database, without any user interface.
#pragma once
#include "DataBaseList.h"
#include "FileCheckIn.h"
#include "Home.h"
#include "Repositories.h"
#include "RevisionCounter.h"
#include "mylib_dbm.h"

#include <cstddef>
#include <string>
#include <vector>

// The longest memo a record holds, in bytes, without its terminator.
constexpr size_t CHECKIN_MAX_MEMO = DBM_MEMO_SIZE - 1;

enum class CheckinStatus {
    Ok,
    NoDataBase,              // no database chosen
    NoRepository,            // no repository chosen
    BadRepositoryName,       // a name that would lead outside the database folder
    BaselineLocked,
    NotInBaselineList,
    BaselineListUnreadable,  // the pre-defined list could not be opened
    AlreadyInBaseline,
    StoreNotOpened,          // missing or unwritable folder, unreadable index
    StoreDamaged,            // the index does not describe the data file: versions can only be read
    StoreReadOnly,           // the store's files cannot be written: versions can only be read
    FileUnreadable,          // missing, not a regular file, cannot be opened or mapped
    FileTooLarge,            // the data file would pass DBM_MAX_DATA_SIZE
    CounterUnreadable,       // globalid could not be used: used up, damaged or unreadable
    AppendFailed,            // the store could not take the new version (a system error)
};

// What happened to the watch list after a successful check-in.
using WatchOutcome = WatchUpkeep;

struct CheckinRequest {
    std::string dataBaseFolder;   // the chosen database's folder; empty when none is chosen
    RepositoryKind kind = RepositoryKind::Version;
    std::string repository;       // empty when none is chosen
    std::string filePath;         // full path of the file to check in
    std::string memo;             // UTF-8; cut to CHECKIN_MAX_MEMO bytes
    bool addToWatchList = true;
};

struct CheckinResult {
    CheckinStatus status = CheckinStatus::Ok;
    std::string message;          // the refusal to show under "ERROR!"; empty on success
    dbm_record record;            // the new version on success
    WatchOutcome watch = WatchOutcome::Untouched;
    std::string watchReason;      // for a failed watch-list upkeep: what failed and why
    std::string warning;          // on success: a follow-up step that failed or was left out, to show; else empty

    bool ok() const { return status == CheckinStatus::Ok; }
};

// The check-in program's work on the shared files under one home folder.
class CheckinCore {
public:
    explicit CheckinCore(Home home);

    const Home& home() const { return m_home; }

    // The databases this program lists: the default one only when config.ini shows it, then the
    // lines of database.list whose folder exists.
    std::vector<DataBaseEntry> dataBases() const;
    // Names of the stores of one kind in a database folder, sorted; none for a missing folder.
    std::vector<std::string> repositories(const std::string& dataBaseFolder, RepositoryKind kind) const;
    // Creates globalid with 1 when it is missing, and repairs a damaged one from the stores of the
    // listed databases.
    CounterStart prepareRevisionCounter() const;

    // Checks one file in. A refusal appends nothing: at most a missing baseline list is created
    // empty, and opening the store gives a data file without its index a matching index.
    CheckinResult checkIn(const CheckinRequest& request) const;

    // The message shown for a refusal.
    static std::string statusText(CheckinStatus status, const std::string& repository);

private:
    Home m_home;
};
