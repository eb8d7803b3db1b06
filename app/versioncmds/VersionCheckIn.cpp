// Checking a file into the open repository: refusals, the append under the counter lock, the watch list.
#include "VersionCheckIn.h"

#include "BaselineAdmission.h"
#include "RecordRefresh.h"
#include "RevisionCounter.h"

#include <optional>
#include <utility>

namespace {

// Add File's status for each answer of the baseline rule.
constexpr BaselineRefusals<AddStatus> kBaselineRefusals{AddStatus::Ok, AddStatus::BaselineLocked,
                                                        AddStatus::NotInBaselineList,
                                                        AddStatus::BaselineListUnreadable,
                                                        AddStatus::AlreadyInBaseline};

}  // namespace

// The repository is held by reference rather than copied, so prepare() and commit() read the store
// and records as the frame has them at each call.
VersionCheckIn::VersionCheckIn(Home home, OpenRepository& repository)
    : m_home(std::move(home)), m_repository(repository)
{
}

VersionCheckIn::~VersionCheckIn() = default;

// The first failing check names the refusal: a missing store or empty name means nothing is open,
// then a closed store, then the store's write status, where DBM_ERR_READ_ONLY gives StoreReadOnly
// and any other non-OK code StoreDamaged, and last a locked baseline.
AddStatus VersionCheckIn::checkRepository(const OpenRepository& repository)
{
    if (!repository.store || repository.name.empty())
        return AddStatus::NoRepository;
    if (!repository.isOpen())
        return AddStatus::StoreNotOpen;
    if (const int refused = repository.store->write_status(); refused != DBM_OK)
        return refused == DBM_ERR_READ_ONLY ? AddStatus::StoreReadOnly : AddStatus::StoreDamaged;
    if (is_locked_baseline(repository))
        return AddStatus::BaselineLocked;
    return AddStatus::Ok;
}

AddStatus VersionCheckIn::prepare(const std::string& path)
{
    // Dropping the previous file first means a refused prepare leaves nothing for commit(), which
    // then answers FileUnreadable.
    m_source.reset();
    // The path and name are set before any refusal so that message() can name the path even for
    // EmptyPath or PathTooLong.
    m_path = path;
    m_fileName = checked_in_name(path);
    // The path's own checks come before the repository's, so an empty or overlong path is reported
    // even when the repository would refuse too.
    if (path.empty())
        return AddStatus::EmptyPath;
    if (exceeds_path_limit(path))
        return AddStatus::PathTooLong;
    if (const AddStatus open = checkRepository(m_repository); open != AddStatus::Ok)
        return open;
    if (m_fileName.empty())
        return AddStatus::FileUnreadable;

    if (m_repository.isBaseline()) {
        // The records last fetched stand for what the baseline holds.
        const BaselineAdmission admission = admit_to_baseline(
            m_repository.dbFolder, m_repository.name, m_fileName,
            [this]() -> std::optional<bool> { return holds_listed_version_named(m_repository.records, m_fileName); });
        // The table turns the admission answer into an AddStatus; any answer other than Ok stops
        // prepare before the file is opened.
        if (const AddStatus refused = kBaselineRefusals.statusOf(admission, AddStatus::StoreNotOpen);
            refused != AddStatus::Ok)
            return refused;
    }

    // The file is kept in m_source only after every check passes; on a refusal the local pointer
    // closes it on return.
    auto source = std::make_unique<CheckInFile>();
    if (!source->open(path))
        return AddStatus::FileUnreadable;
    dbm_header header;
    if (m_repository.store->readheader(header) != DBM_OK)
        return AddStatus::StoreNotOpen;
    // The size limit comes from the store's header, so the header must be readable before a file
    // can be judged too large.
    if (!source->fitsStore(header.data_size))
        return AddStatus::FileTooLarge;
    m_source = std::move(source);
    return AddStatus::Ok;
}

AddResult VersionCheckIn::commit(const std::string& memo, bool addToWatchList, bool refetch)
{
    AddResult result;
    if (!m_source) {
        result.status = AddStatus::FileUnreadable;
        return result;
    }
    // The repository is checked again because the memo dialog runs between prepare() and commit(),
    // and the store or a baseline's lock may have changed meanwhile.
    if (const AddStatus open = checkRepository(m_repository); open != AddStatus::Ok) {
        result.status = open;
        return result;
    }
    if (!m_source->refresh()) {
        result.status = AddStatus::FileUnreadable;
        return result;
    }

    result = addResultOf(append_checked_in_file(*m_repository.store, m_home.confFile("globalid"), *m_source,
                                                m_source->size(), m_fileName, memo));
    // Returning here, before the watch-list step and the fetch, is what leaves the watch list and
    // the records untouched after a failed append; m_source also stays open.
    if (!result.ok())
        return result;

    result.watch =
        upkeep_watch_list(m_home.confFile("watch.list"), m_path, m_source->mtime(), addToWatchList, &result.watchReason);

    // firstNew marks where new rows start when no fetch is made; with `refetch` the whole listing
    // is replaced by the fetch's own change.
    result.listing.firstNew = m_repository.records.size();
    if (refetch) {
        result.listing = refetch_appended_records(m_repository);
        if (!result.listing.ok()) {
            // The version is stored: it is shown even though the others could not be read again.
            result.recordsUnreadable = true;
            m_repository.records.push_back(dbm_entry_of(result.record));
        }
    }
    // Releasing the file only after a stored version means a second commit() on the same object
    // answers FileUnreadable instead of storing the file twice.
    m_source.reset();
    return result;
}

// `error` is copied for every outcome, but the record, next revision and counter flag only when
// the append succeeded; a refused append is split by the store's code as in checkRepository.
AddResult VersionCheckIn::addResultOf(const CheckInAppend& append)
{
    AddResult result;
    result.error = append.error;
    switch (append.status) {
    case CheckInAppendStatus::Ok: break;
    case CheckInAppendStatus::CounterUnreadable: result.status = AddStatus::CounterUnreadable; return result;
    case CheckInAppendStatus::TooLarge: result.status = AddStatus::FileTooLarge; return result;
    case CheckInAppendStatus::Refused:
        result.status = append.storeCode == DBM_ERR_READ_ONLY ? AddStatus::StoreReadOnly : AddStatus::StoreDamaged;
        return result;
    case CheckInAppendStatus::Failed: result.status = AddStatus::AppendFailed; return result;
    }
    result.record = append.record;
    result.nextRevision = append.nextRevision;
    result.counterNotWritten = append.counterNotWritten;
    return result;
}

std::vector<AddResult> VersionCheckIn::commitAll(const std::vector<VersionCheckIn*>& checkIns)
{
    // results has one entry per check-in while items and itemOf hold only those that passed;
    // itemOf maps a batch position back to its check-in, e.g. with check-in 1 unreadable, itemOf
    // is {0, 2} and appended[1] fills results[2].
    std::vector<AddResult> results(checkIns.size());
    std::vector<CheckInBatchItem> items;
    std::vector<size_t> itemOf;
    for (size_t i = 0; i < checkIns.size(); ++i) {
        VersionCheckIn& checkIn = *checkIns[i];
        if (!checkIn.m_source || !checkIn.m_source->refresh()) {
            results[i].status = AddStatus::FileUnreadable;
            continue;
        }
        if (const AddStatus open = checkRepository(checkIn.m_repository); open != AddStatus::Ok) {
            results[i].status = open;
            continue;
        }
        items.push_back(CheckInBatchItem{checkIn.m_source.get(), checkIn.m_source->size(), checkIn.m_fileName, {}});
        itemOf.push_back(i);
    }
    if (items.empty())
        return results;
    // Every file of one command goes into the same repository.
    VersionCheckIn& first = *checkIns[itemOf.front()];
    const std::vector<CheckInAppend> appended =
        append_checked_in_files(*first.m_repository.store, first.m_home.confFile("globalid"), items);
    for (size_t k = 0; k < appended.size(); ++k) {
        results[itemOf[k]] = addResultOf(appended[k]);
        // Only appended check-ins lose their file; a refused one keeps its file, and none of them
        // gets a listing, watch entry or counter note here.
        checkIns[itemOf[k]]->m_source.reset();
    }
    return results;
}

std::string VersionCheckIn::message(AddStatus status, const std::string& path, bool named,
                                    const std::string& repository)
{
    // The named form puts the path after "The file "; the single form leaves it out.
    const std::string file = named ? "The file " + path : std::string("The file");
    // For example, FileUnreadable on "/a/b.txt" reads "The file /a/b.txt cannot be read!" in the
    // named form and "The file cannot be read!" in the single form.
    switch (status) {
    case AddStatus::Ok:
    case AddStatus::NoRepository:
    case AddStatus::EmptyPath:
        return {};
    case AddStatus::StoreNotOpen:
        return "The repository cannot be opened!";
    case AddStatus::StoreDamaged:
        return kDamagedStoreText;
    case AddStatus::StoreReadOnly:
        return kReadOnlyStoreText;
    case AddStatus::PathTooLong:
        return path_limit_message(named ? "checking file " + path + " path" : std::string("checking file's path"));
    case AddStatus::BaselineLocked:
    case AddStatus::NotInBaselineList:
    case AddStatus::BaselineListUnreadable:
    case AddStatus::AlreadyInBaseline:
        // Only the four baseline statuses reach this call, and refusalOf maps each back to the
        // admission answer that produced it.
        return baseline_admission_message(*kBaselineRefusals.refusalOf(status), repository,
                                          named ? std::optional<std::string>(path) : std::nullopt);
    case AddStatus::FileUnreadable:
        return file + " cannot be read!";
    case AddStatus::FileTooLarge:
        return file + " is too large for this repository!";
    case AddStatus::CounterUnreadable:
        return "The revision counter cannot be read!";
    case AddStatus::AppendFailed:
        return file + " cannot be checked in!";
    }
    // Reached only for a value outside the enum's listed statuses.
    return file + " cannot be checked in!";
}

std::string VersionCheckIn::message(const AddResult& result, const std::string& path, bool named,
                                    const std::string& repository)
{
    // A used-up or damaged counter is named as such.
    if (result.status == AddStatus::CounterUnreadable)
        return counter_failure_text(result.error);
    // AppendFailed gets the system's reason added from `error`; every other status uses the plain
    // text.
    const std::string text = message(result.status, path, named, repository);
    return result.status == AddStatus::AppendFailed ? with_system_reason(text, result.error) : text;
}

std::string VersionCheckIn::warning(const AddResult& result)
{
    // A failed commit has no warnings; its text comes from message() instead.
    if (!result.ok())
        return {};
    std::string text;
    // Lines are joined by a single newline with none at the end, e.g. an unwritten counter and an
    // unreadable store give exactly two lines.
    auto add = [&text](const char* line) {
        if (!text.empty())
            text += "\n";
        text += line;
    };
    if (result.counterNotWritten)
        add("The file was checked in, but the revision counter cannot be written!");
    if (const std::string watch = watch_upkeep_warning(result.watch, result.watchReason); !watch.empty())
        add(watch.c_str());
    if (result.recordsUnreadable)
        add("The file was checked in, but the repository cannot be read again!");
    return text;
}
