// A baseline's list of file names and its lock, as the Edit File List, Lock and UnLock commands change them.
#include "BaselineListEditor.h"

#include "BaselineFiles.h"
#include "PathLimit.h"
#include "Repositories.h"
#include "debug_print.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Any stat failure, whatever its cause, counts as absent; any file type counts as present.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Leaves an empty list behind when there is none; an existing list is only opened.
int open_list(const std::string& path)
{
    // O_CREAT makes an empty list when there is none, and O_APPEND with no O_TRUNC leaves existing
    // contents as they are. 0666 is reduced by the umask.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    // The read-only retry cannot create, so a missing list in a folder that may not be written
    // still fails.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);   // a list we may only read is still shown
    // The descriptor only proves the open works; the errno of the last open is what is returned.
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

}  // namespace

// Ok and NameEmpty map to empty text, which callers take as nothing to show. The final return
// covers values outside the enum.
std::string baseline_list_message(BaselineListResult result)
{
    switch (result) {
    case BaselineListResult::Ok:
    case BaselineListResult::NameEmpty:
        return {};
    case BaselineListResult::NameTooLong:
        return path_limit_message("file name");
    case BaselineListResult::NameInvalid:
        return "The file name must have characters before its extension and no line end!";
    case BaselineListResult::AlreadyListed:
        return "The file is already in baseline file list!";
    case BaselineListResult::ListUnavailable:
        return "The baseline file list can not be opened!";
    case BaselineListResult::StoreFailed:
        return "The file was removed from the baseline file list, but its version could not be deleted!";
    }
    return {};
}

// Records are compared in their stored order through file_stem of each file name. An empty stem
// matches nothing, even a record whose stem is empty.
int find_baseline_version(const std::vector<dbm_record>& records, const std::string& stem)
{
    if (stem.empty())
        return -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (file_stem(records[i].fname) == stem)
            return static_cast<int>(i);
    }
    return -1;
}

// m_listPath is built from m_folder and m_baseline, which are declared first and so are already
// set. Moving m_listPath above them would read empty strings.
BaselineListEditor::BaselineListEditor(std::string dbFolder, std::string baseline)
    : m_folder(std::move(dbFolder)), m_baseline(std::move(baseline)),
      m_listPath(baseline_list_path(m_folder, m_baseline))
{
}

std::vector<std::string> BaselineListEditor::load(int* error) const
{
    // A baseline name that fails validation gives EINVAL without touching any file.
    int rc = validate_repository_name(m_folder, RepositoryKind::Baseline, m_baseline) == NameCheck::Ok
                 ? open_list(m_listPath)
                 : EINVAL;
    if (error)
        *error = rc;
    if (rc != 0) {
        debug_print("cannot open the baseline list %s: errno %d\n", m_listPath.c_str(), rc);
        return {};
    }
    return read_baseline_list(m_listPath);
}

// Checks run in this order: too long (even for an empty name), then empty, then a valid
// repository. AppendToBaselineList maps 0 to a listed stem, kListed to AlreadyListed, -3 to
// NameInvalid and any other value to ListUnavailable.
BaselineListEditor::AddResult BaselineListEditor::add(const std::string& typedName) const
{
    AddResult result;
    if (exceeds_path_limit(typedName)) {
        result.status = BaselineListResult::NameTooLong;
        return result;
    }
    if (typedName.empty()) {
        result.status = BaselineListResult::NameEmpty;
        return result;
    }
    if (validate_repository_name(m_folder, RepositoryKind::Baseline, m_baseline) != NameCheck::Ok) {
        result.status = BaselineListResult::ListUnavailable;
        return result;
    }
    switch (AppendToBaselineList(m_listPath, typedName)) {
    case 0:
        result.stem = file_stem(typedName);
        break;
    case kListed:
        result.status = BaselineListResult::AlreadyListed;
        break;
    case -3:
        result.status = BaselineListResult::NameInvalid;
        break;
    default:
        result.status = BaselineListResult::ListUnavailable;
        break;
    }
    return result;
}

// The list line is removed first, and the store is touched only after that succeeds. With no
// ".cir" store, the status stays Ok with no deletedId.
BaselineListEditor::RemoveResult BaselineListEditor::remove(const std::string& stem) const
{
    RemoveResult result;
    if (validate_repository_name(m_folder, RepositoryKind::Baseline, m_baseline) != NameCheck::Ok ||
        RemoveFromBaselineList(m_listPath, stem) != 0) {
        result.status = BaselineListResult::ListUnavailable;
        return result;
    }

    // Only the baseline's own store is searched, never another repository that may be open.
    const std::string base = repository_base_path(m_folder, RepositoryKind::Baseline, m_baseline);
    if (!exists(base + ".cir"))
        return result;
    mylib_dbm store(base.c_str());
    std::vector<dbm_record> records;
    // A store that failed to open reports its open status, which then ends as StoreFailed.
    int rc = store.is_open() ? store.fetchrecord(records) : store.open_status();
    int index = -1;
    if (rc == DBM_OK) {
        index = find_baseline_version(records, stem);
        // A stem with no version leaves rc at DBM_OK, so the status is Ok with no deletedId.
        if (index >= 0)
            rc = store.deleterecord(records[static_cast<std::size_t>(index)].id);
    }
    if (rc != DBM_OK) {
        debug_print("cannot delete the version of %s from baseline %s: %d\n", stem.c_str(), m_baseline.c_str(), rc);
        result.status = BaselineListResult::StoreFailed;
        result.storeError = rc;
        return result;
    }
    if (index >= 0)
        result.deletedId = records[static_cast<std::size_t>(index)].id;
    return result;
}

BaselineLockResult set_baseline_lock(const std::string& dbFolder, const std::string& baseline, bool lock)
{
    BaselineLockResult result;
    result.error = lock ? LockBaseline(dbFolder, baseline) : UnlockBaseline(dbFolder, baseline);
    // This is read back after the operation whatever its error. Only a result of 1 counts as
    // locked.
    result.locked = IsBaselineLocked(dbFolder, baseline) == 1;
    return result;
}

std::string baseline_lock_message(const std::string& baseline, bool lock)
{
    return (lock ? "Can not lock baseline " : "Can not unlock baseline ") + baseline + "!";
}
