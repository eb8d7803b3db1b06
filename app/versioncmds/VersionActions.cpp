// Deleting, writing out and listing the versions of the open repository.
#include "VersionActions.h"

#include "BaselineAdmission.h"
#include "RecordRefresh.h"
#include "debug_print.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace {

std::string textOf(const char* field, size_t size)
{
    // A fixed-size field may fill its whole size with no terminator. strnlen stops at the field's
    // end.
    return std::string(field, ::strnlen(field, size));
}

// Whether `target` names the very file `storeFile` is (the same inode), so that renaming over
// it would take the file away from the open store.
bool sameFile(const std::string& target, const std::string& storeFile)
{
    struct stat t, s;
    // lstat compares a link named `target` as the link itself. A target that does not exist yet
    // gives false, which allows writing.
    if (::lstat(target.c_str(), &t) != 0 || ::stat(storeFile.c_str(), &s) != 0)
        return false;
    return t.st_dev == s.st_dev && t.st_ino == s.st_ino;
}

}  // namespace

VersionStatus VersionActions::checkOpen(const OpenRepository& repository)
{
    // A missing store or name takes precedence over whether the store is open.
    if (!repository.store || repository.name.empty())
        return VersionStatus::NoRepository;
    return repository.isOpen() ? VersionStatus::Ok : VersionStatus::StoreNotOpen;
}

std::string VersionActions::checkoutPath(const std::string& chosen, const std::string& storedName)
{
    // A dot anywhere in `chosen`, even in a folder part, keeps the path unchanged. "out/report"
    // with stored "a.txt" gives "out/report.txt"; stored "Makefile" gives "out/report".
    if (chosen.find('.') != std::string::npos)
        return chosen;
    const size_t dot = storedName.rfind('.');
    return dot == std::string::npos ? chosen : chosen + storedName.substr(dot);
}

VersionStatus VersionActions::writeVersion(const OpenRepository& repository, const dbm_entry& record,
                                           const std::string& target)
{
    if (const VersionStatus open = checkOpen(repository); open != VersionStatus::Ok)
        return open;
    const std::string base = repository.store->base();
    // Both store files are checked before extract writes anything to `target`.
    if (sameFile(target, base + ".cir") || sameFile(target, base + ".cag"))
        return VersionStatus::TargetIsStoreFile;
    if (repository.store->extract(target.c_str(), record.start, record.len) != DBM_OK)
        return VersionStatus::WriteFailed;
    return VersionStatus::Ok;
}

VersionStatus VersionActions::checkWritable(const OpenRepository& repository)
{
    // A store that is not open counts as writable here; checkOpen reports that case instead.
    const int refused = repository.isOpen() ? repository.store->write_status() : DBM_OK;
    if (refused == DBM_ERR_DAMAGED)
        return VersionStatus::StoreDamaged;
    if (refused == DBM_ERR_READ_ONLY)
        return VersionStatus::StoreReadOnly;
    return VersionStatus::Ok;
}

VersionStatus VersionActions::deleteVersion(OpenRepository& repository, int32_t id)
{
    if (const VersionStatus open = checkOpen(repository); open != VersionStatus::Ok)
        return open;
    // An unknown id is reported before any writability or baseline check.
    if (!repository.find(id))
        return VersionStatus::NoVersion;
    if (const VersionStatus writable = checkWritable(repository); writable != VersionStatus::Ok)
        return writable;
    if (is_locked_baseline(repository))
        return VersionStatus::BaselineLocked;
    const int rc = repository.store->deleterecord(id);
    if (rc != DBM_OK) {
        debug_print("delete record %d error %d\n", id, rc);
        // A damaged store gets its own status; every other code is DeleteFailed.
        return rc == DBM_ERR_DAMAGED ? VersionStatus::StoreDamaged : VersionStatus::DeleteFailed;
    }
    if (refetch_records(repository) != DBM_OK) {
        // The version is gone from the store, so it goes from the records too.
        std::erase_if(repository.records, [id](const dbm_entry& r) { return r.id == id; });
        // Deletion succeeded, but the caller learns that the records were not read again.
        return VersionStatus::RecordsUnreadable;
    }
    return VersionStatus::Ok;
}

std::vector<dbm_entry> VersionActions::versionsNewestFirst(const std::vector<dbm_entry>& records,
                                                           const std::string& fileName)
{
    std::vector<dbm_entry> out;
    // The records are walked from the back, so the result is in the reverse of their order.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (textOf(it->fname, sizeof it->fname) == fileName)
            out.push_back(*it);
    return out;
}

std::string VersionActions::changeLogText(const OpenRepository& repository, const std::string& fileName)
{
    static const std::string rule(52, '-');
    const std::vector<dbm_entry>& records = repository.records;
    std::vector<size_t> versions;
    // Indices are collected in ascending order, which the lower_bound below depends on.
    for (size_t i = 0; i < records.size(); ++i)
        if (textOf(records[i].fname, sizeof records[i].fname) == fileName)
            versions.push_back(i);
    std::vector<std::string> memos(versions.size());
    if (!versions.empty()) {
        // The walk starts at the first wanted index and stops when the callback returns false.
        // With versions {2,5,9}, index 5's memo goes into memos[1], and index 9 returns false.
        const int rc = repository.eachMemo(versions.front(), [&](size_t index, std::string_view memo) {
            const auto at = std::lower_bound(versions.begin(), versions.end(), index);
            if (at != versions.end() && *at == index)
                memos[static_cast<size_t>(at - versions.begin())] = memo;
            return index < versions.back();
        });
        // If reading fails, the log is still built; memos that were not read stay empty.
        if (rc != DBM_OK)
            debug_print("cannot read the memos of %s: %d\n", repository.name.c_str(), rc);
    }
    // The log is the name, then a rule of 52 dashes, each line ended by CR LF.
    std::string text = fileName + "\r\n" + rule + "\r\n";
    for (size_t k = 0; k < versions.size(); ++k) {
        const dbm_entry& r = records[versions[k]];
        text += "id:" + std::to_string(r.id) + "\r\n";
        text += "check in time:" + textOf(r.check_in_time, sizeof r.check_in_time) + "\r\n";
        text += "size(bytes):" + std::to_string(r.len) + "\r\n";
        text += "memo:\r\n";
        // A blank line separates versions.
        text += memos[k] + "\r\n\r\n";
    }
    text += rule + "\r\n";
    return text;
}

std::string VersionActions::deleteQuestion(const std::string& fileName, const std::string& repository)
{
    return "Do you sure delete " + fileName + " in repository " + repository + "? ";
}

std::string VersionActions::message(VersionStatus status, const std::string& target, const std::string& repository)
{
    switch (status) {
    case VersionStatus::Ok:
    case VersionStatus::NoRepository:
    case VersionStatus::NoVersion:
        // These statuses come with no message: the empty string.
        return {};
    case VersionStatus::StoreNotOpen:
        return "The repository cannot be opened!";
    case VersionStatus::BaselineLocked:
        return baseline_locked_message(repository);
    case VersionStatus::StoreDamaged:
        return kDamagedStoreText;
    case VersionStatus::StoreReadOnly:
        return kReadOnlyStoreText;
    case VersionStatus::TargetIsStoreFile:
        return "The file " + target + " belongs to the open repository and cannot be replaced!";
    case VersionStatus::WriteFailed:
        return "The version cannot be written to " + target + "!";
    case VersionStatus::DeleteFailed:
        return "The version cannot be deleted!";
    case VersionStatus::RecordsUnreadable:
        return "The version was deleted, but the repository cannot be read again!";
    }
    // This is reached only by a value outside the listed enumerators.
    return {};
}
