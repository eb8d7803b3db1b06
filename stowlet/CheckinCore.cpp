// The check-in of one file: baseline rules, the store append under the revision counter, the watch list.
#include "CheckinCore.h"

#include "BaselineAdmission.h"
#include "BaselineFiles.h"
#include "ConfigIni.h"
#include "CounterRepair.h"
#include "FileCheckIn.h"
#include "RevisionCounter.h"
#include "debug_print.h"

#include <memory>
#include <optional>
#include <utility>

namespace {

// Builds the result of a refusal: the status, and the status's text from statusText passed through
// with_system_reason together with a system error number. The default error of 0 is used by the
// refusals that have no system cause.
CheckinResult refusal(CheckinStatus status, const std::string& repository, int error = 0)
{
    CheckinResult result;
    result.status = status;
    result.message = with_system_reason(CheckinCore::statusText(status, repository), error);
    return result;
}

// The check-in's status for each answer of the baseline rule.
constexpr BaselineRefusals<CheckinStatus> kBaselineRefusals{
    CheckinStatus::Ok, CheckinStatus::BaselineLocked, CheckinStatus::NotInBaselineList,
    CheckinStatus::BaselineListUnreadable, CheckinStatus::AlreadyInBaseline};

// Maps a store code that is not DBM_OK to a status. DBM_ERR_READ_ONLY becomes StoreReadOnly, and
// every other code becomes StoreDamaged.
CheckinStatus store_refusal_status(int storeCode)
{
    return storeCode == DBM_ERR_READ_ONLY ? CheckinStatus::StoreReadOnly : CheckinStatus::StoreDamaged;
}

} // namespace

CheckinCore::CheckinCore(Home home) : m_home(std::move(home)) {}

// config.ini is read again on each call, so a change to show_default_database shows in the next
// list the dialog fills.
std::vector<DataBaseEntry> CheckinCore::dataBases() const
{
    const Settings settings = read_settings(m_home.confFile("config.ini"));
    return LoadDataBaseList(m_home.confFile("database.list"), m_home.data(), DataBaseListFor::Stowlet,
                            settings.show_default_database);
}

// An empty folder means no database is chosen, so it gives no names without touching the disk. For
// a baseline, the names come from the database's baseline folder instead of the database folder
// itself.
std::vector<std::string> CheckinCore::repositories(const std::string& dataBaseFolder, RepositoryKind kind) const
{
    if (dataBaseFolder.empty())
        return {};
    return list_repositories(kind == RepositoryKind::Baseline ? baseline_folder(dataBaseFolder) : dataBaseFolder);
}

CounterStart CheckinCore::prepareRevisionCounter() const
{
    return start_revision_counter(m_home);
}

// Each status has a case. The return after the switch is reached only for a value outside the
// enum. The four baseline statuses are turned back into their baseline answer through the same
// table that checkIn uses, so both directions of the mapping stay in one place.
std::string CheckinCore::statusText(CheckinStatus status, const std::string& repository)
{
    switch (status) {
    case CheckinStatus::Ok: return {};
    case CheckinStatus::NoDataBase: return "No database is selected!";
    case CheckinStatus::NoRepository: return "No repository is selected!";
    case CheckinStatus::BadRepositoryName: return "The repository name " + repository + " is not valid!";
    case CheckinStatus::BaselineLocked:
    case CheckinStatus::NotInBaselineList:
    case CheckinStatus::BaselineListUnreadable:
    case CheckinStatus::AlreadyInBaseline:
        return baseline_admission_message(*kBaselineRefusals.refusalOf(status), repository);
    case CheckinStatus::StoreNotOpened: return "The repository cannot be opened!";
    case CheckinStatus::StoreDamaged: return kDamagedStoreText;
    case CheckinStatus::StoreReadOnly: return kReadOnlyStoreText;
    case CheckinStatus::FileUnreadable: return "The file cannot be read!";
    case CheckinStatus::FileTooLarge: return "The file is too large for this repository!";
    case CheckinStatus::CounterUnreadable: return "The revision counter cannot be read!";
    case CheckinStatus::AppendFailed: return "The file cannot be checked in!";
    }
    return "The file cannot be checked in!";
}

// The steps go in this order: the choices, the name, the store, the source file, the append, then
// the watch list. Each step can refuse, and a refusal returns before anything is appended.
CheckinResult CheckinCore::checkIn(const CheckinRequest& request) const
{
    const std::string& name = request.repository;
    if (request.dataBaseFolder.empty())
        return refusal(CheckinStatus::NoDataBase, name);
    if (name.empty())
        return refusal(CheckinStatus::NoRepository, name);

    const bool baseline = request.kind == RepositoryKind::Baseline;
    // The name becomes part of a path: it must name a store inside the database folder.
    if (validate_repository_name(request.dataBaseFolder, request.kind, name) != NameCheck::Ok)
        return refusal(CheckinStatus::BadRepositoryName, name);
    // This name is matched against the baseline list and the store's records, and it is also the
    // name the new version is stored under.
    const std::string fileName = checked_in_name(request.filePath);

    // The store settles a data file left without its index, or ahead of it, when it opens; what
    // it cannot explain makes it damaged, and it then refuses every change.
    const std::string base = repository_base_path(request.dataBaseFolder, request.kind, name);
    // store and header live outside the lambda because the append and the size check below use
    // what openStore filled in.
    std::unique_ptr<mylib_dbm> store;
    dbm_header header;
    // Gives StoreNotOpened when the store does not open or its header cannot be read. A write
    // status other than DBM_OK gives ReadOnly or Damaged, and the store then stays unusable for
    // the append.
    auto openStore = [&]() -> CheckinStatus {
        store = std::make_unique<mylib_dbm>(base.c_str());
        if (!store->is_open()) {
            debug_print("new dbm error\n");
            return CheckinStatus::StoreNotOpened;
        }
        if (const int refused = store->write_status(); refused != DBM_OK)
            return store_refusal_status(refused);
        return store->readheader(header) == DBM_OK ? CheckinStatus::Ok : CheckinStatus::StoreNotOpened;
    };

    // This is shared with the baseline callback. When the callback gives no answer, this keeps the
    // reason for it.
    CheckinStatus storeStatus = CheckinStatus::Ok;
    if (baseline) {
        // The store is opened only once the lock and the list let the file pass.
        const BaselineAdmission admission =
            admit_to_baseline(request.dataBaseFolder, name, fileName, [&]() -> std::optional<bool> {
                // std::nullopt tells admit_to_baseline that the store could not say whether the
                // file is already there. The reason stays in storeStatus.
                if ((storeStatus = openStore()) != CheckinStatus::Ok)
                    return std::nullopt;
                std::vector<dbm_record> records;
                if (store->fetchrecord(records) != DBM_OK) {
                    storeStatus = CheckinStatus::StoreNotOpened;
                    return std::nullopt;
                }
                // Reading every record can find ids out of order, which makes the store damaged.
                if (const int refused = store->write_status(); refused != DBM_OK) {
                    storeStatus = store_refusal_status(refused);
                    return std::nullopt;
                }
                // The answer is true when a version named fileName is already in the store.
                return holds_version_named(records, fileName);
            });
        // The table turns the admission answer into the check-in status. It is given the status
        // the callback left, so that a store failure can be reported.
        storeStatus = kBaselineRefusals.statusOf(admission, storeStatus);
    } else {
        // A version repository has no lock or list, so its store is opened at once.
        storeStatus = openStore();
    }
    // header was filled in only when storeStatus is Ok, so every later use of it relies on this
    // return.
    if (storeStatus != CheckinStatus::Ok)
        return refusal(storeStatus, name);

    CheckInFile source;
    if (!source.open(request.filePath))
        return refusal(CheckinStatus::FileUnreadable, name);
    // The file's size is checked against the data size read from the header when the store opened.
    if (!source.fitsStore(header.data_size))
        return refusal(CheckinStatus::FileTooLarge, name);

    // The revision counter in conf/globalid numbers the new record. The size is passed as read
    // from the already opened source.
    const CheckInAppend append = append_checked_in_file(*store, m_home.confFile("globalid"), source, source.size(),
                                                        fileName, request.memo);
    switch (append.status) {
    case CheckInAppendStatus::Ok: break;
    // The generic text is replaced by counter_failure_text, so that a used-up counter and a
    // damaged one are told apart.
    case CheckInAppendStatus::CounterUnreadable: {
        // A used-up or damaged counter is named as such.
        CheckinResult refused = refusal(CheckinStatus::CounterUnreadable, name);
        refused.message = counter_failure_text(append.error);
        return refused;
    }
    case CheckInAppendStatus::TooLarge: return refusal(CheckinStatus::FileTooLarge, name);
    case CheckInAppendStatus::Refused: return refusal(store_refusal_status(append.storeCode), name);
    // Only this failure carries a system error number, and that number is added to the message.
    case CheckInAppendStatus::Failed: return refusal(CheckinStatus::AppendFailed, name, append.error);
    }
    // A default result has status Ok and an empty message, so only the record and the warnings
    // need to be set.
    CheckinResult result;
    result.record = append.record;
    // The version is already stored at this point, so the check-in still succeeds and only warns.
    if (append.counterNotWritten)
        result.warning = "The file was checked in, but the revision counter cannot be written!";
    // The store is closed once the record is in. The step that follows works only on watch.list.
    store->close();

    // The file's modification time comes from the opened source. addToWatchList decides whether
    // the path is added, and a failure's cause is written into watchReason.
    result.watch = upkeep_watch_list(m_home.confFile("watch.list"), request.filePath, source.mtime(),
                                     request.addToWatchList, &result.watchReason);
    // Warnings are joined by line breaks. For example, a counter warning followed by a watch-list
    // warning gives two lines, while a single warning has no leading break.
    if (const std::string watch = watch_upkeep_warning(result.watch, result.watchReason); !watch.empty())
        result.warning += (result.warning.empty() ? "" : "\n") + watch;
    return result;
}
