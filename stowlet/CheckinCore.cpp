// The check-in of one file: baseline rules, the store append under the revision counter, the watch list.
#include "CheckinCore.h"

#include "BaselineFiles.h"
#include "ConfigIni.h"
#include "FileCheckIn.h"
#include "RevisionCounter.h"
#include "debug_print.h"

#include <memory>
#include <utility>

namespace {

CheckinResult refusal(CheckinStatus status, const std::string& repository, int error = 0)
{
    CheckinResult result;
    result.status = status;
    result.message = with_system_reason(CheckinCore::statusText(status, repository), error);
    return result;
}

CheckinStatus store_refusal_status(int storeCode)
{
    return storeCode == DBM_ERR_READ_ONLY ? CheckinStatus::StoreReadOnly : CheckinStatus::StoreDamaged;
}

} // namespace

CheckinCore::CheckinCore(Home home) : m_home(std::move(home)) {}

std::vector<DataBaseEntry> CheckinCore::dataBases() const
{
    const Settings settings = read_settings(m_home.confFile("config.ini"));
    return LoadDataBaseList(m_home.confFile("database.list"), m_home.data(), DataBaseListFor::Stowlet,
                            settings.show_default_database);
}

std::vector<std::string> CheckinCore::repositories(const std::string& dataBaseFolder, RepositoryKind kind) const
{
    if (dataBaseFolder.empty())
        return {};
    return list_repositories(kind == RepositoryKind::Baseline ? baseline_folder(dataBaseFolder) : dataBaseFolder);
}

int CheckinCore::prepareRevisionCounter() const
{
    int32_t counter = 0;
    return create_global_id(m_home.confFile("globalid"), counter);
}

std::string CheckinCore::statusText(CheckinStatus status, const std::string& repository)
{
    switch (status) {
    case CheckinStatus::Ok: return {};
    case CheckinStatus::NoDataBase: return "No database is selected!";
    case CheckinStatus::NoRepository: return "No repository is selected!";
    case CheckinStatus::BadRepositoryName: return "The repository name " + repository + " is not valid!";
    case CheckinStatus::BaselineLocked: return "The baseline repository " + repository + " has been locked!";
    case CheckinStatus::NotInBaselineList: return "The file is not in this baseline's pre-defined files list!";
    case CheckinStatus::BaselineListUnreadable: return "The baseline's pre-defined files list cannot be opened!";
    case CheckinStatus::AlreadyInBaseline: return "The file is already in this baseline repository!";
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
    const std::string fileName = checked_in_name(request.filePath);
    if (baseline) {
        if (IsBaselineLocked(request.dataBaseFolder, name) == 1)
            return refusal(CheckinStatus::BaselineLocked, name);
        const int listed = IsFileInBaselineList(request.dataBaseFolder, name, fileName);
        if (listed == 0)
            return refusal(CheckinStatus::NotInBaselineList, name);
        if (listed != -2)
            return refusal(CheckinStatus::BaselineListUnreadable, name);
    }

    // The store settles a data file left without its index, or ahead of it, when it opens; what
    // it cannot explain makes it damaged, and it then refuses every change.
    const std::string base = repository_base_path(request.dataBaseFolder, request.kind, name);
    auto store = std::make_unique<mylib_dbm>(base.c_str());
    if (!store->is_open()) {
        debug_print("new dbm error\n");
        return refusal(CheckinStatus::StoreNotOpened, name);
    }
    if (const int refused = store->write_status(); refused != DBM_OK)
        return refusal(store_refusal_status(refused), name);
    dbm_header header;
    if (store->readheader(header) != DBM_OK)
        return refusal(CheckinStatus::StoreNotOpened, name);

    if (baseline) {
        std::vector<dbm_record> records;
        if (store->fetchrecord(records) != DBM_OK)
            return refusal(CheckinStatus::StoreNotOpened, name);
        // Reading every record can find ids out of order, which makes the store damaged.
        if (const int refused = store->write_status(); refused != DBM_OK)
            return refusal(store_refusal_status(refused), name);
        for (const dbm_record& r : records)
            if (fileName == r.fname)
                return refusal(CheckinStatus::AlreadyInBaseline, name);
    }

    CheckInFile source;
    if (!source.open(request.filePath))
        return refusal(CheckinStatus::FileUnreadable, name);
    if (!source.fitsStore(header.data_size))
        return refusal(CheckinStatus::FileTooLarge, name);

    const CheckInAppend append = append_checked_in_file(*store, m_home.confFile("globalid"), source, source.size(),
                                                        fileName, request.memo);
    switch (append.status) {
    case CheckInAppendStatus::Ok: break;
    case CheckInAppendStatus::CounterUnreadable:
        return refusal(CheckinStatus::CounterUnreadable, name);
    case CheckInAppendStatus::TooLarge: return refusal(CheckinStatus::FileTooLarge, name);
    case CheckInAppendStatus::Refused: return refusal(store_refusal_status(append.storeCode), name);
    case CheckInAppendStatus::Failed: return refusal(CheckinStatus::AppendFailed, name, append.error);
    }
    CheckinResult result;
    result.record = append.record;
    if (append.counterNotWritten)
        result.warning = "The file was checked in, but the revision counter cannot be written!";
    store->close();

    result.watch = upkeep_watch_list(m_home.confFile("watch.list"), request.filePath, source.mtime(),
                                     request.addToWatchList);
    if (const std::string watch = watch_upkeep_warning(result.watch); !watch.empty())
        result.warning += (result.warning.empty() ? "" : "\n") + watch;
    return result;
}
