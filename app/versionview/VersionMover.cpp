// The checks of a move's target and the move itself, with the revision counter held meanwhile.
#include "VersionMover.h"

#include "BaselineAdmission.h"
#include "RecordRefresh.h"
#include "RevisionCounter.h"
#include "VersionChangeMessage.h"
#include "mylib_dbm.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    // Any stat failure, including denied access, counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

// Move's status for each answer of the baseline rule about the target.
constexpr BaselineRefusals<VersionMover::Status> kBaselineRefusals{
    VersionMover::Status::Ok, VersionMover::Status::TargetLocked, VersionMover::Status::NotInList,
    VersionMover::Status::ListUnreadable, VersionMover::Status::AlreadyInBaseline};

}  // namespace

bool VersionMover::sameStore(const std::string& baseA, const std::string& baseB)
{
    namespace fs = std::filesystem;
    // The index files are compared because the base path names no file of its own.
    const fs::path a = baseA + ".cir";
    const fs::path b = baseB + ".cir";
    std::error_code ec;
    // Both present: the same file, whatever links or doubled separators lead to it.
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    std::error_code ea;
    std::error_code eb;
    // weakly_canonical resolves the part of the path that exists. A target not yet created can
    // still be compared, e.g. "db/./x" and "db/x" come out equal.
    const fs::path ra = fs::weakly_canonical(a, ea);
    const fs::path rb = fs::weakly_canonical(b, eb);
    if (ea || eb)
        return a.lexically_normal() == b.lexically_normal();
    return ra == rb;
}

VersionMover::Status VersionMover::checkTarget(const MoveTarget& target, const std::string& fileName,
                                               const std::string& sourceBase)
{
    if (target.repository.empty() || target.folder.empty())
        return Status::NoTarget;
    // The name comes from a folder listing; it still must name a store inside that folder.
    if (target.repository == "." || target.repository == ".." ||
        target.repository.find('/') != std::string::npos)
        return Status::NoTarget;
    const std::string base = target.basePath();
    // The length is checked before any store is opened, so a path longer than DBM_MAX_BASE_PATH
    // never reaches the store.
    if (base.size() > DBM_MAX_BASE_PATH)
        return Status::PathTooLong;
    // The same-store check comes before the baseline checks, so moving into its own store reports
    // SameRepository even for a locked baseline.
    if (sameStore(base, sourceBase))
        return Status::SameRepository;
    // A Version target needs no further check; its store may not exist yet.
    if (target.kind != RepositoryKind::Baseline)
        return Status::Ok;

    const BaselineAdmission admission =
        admit_to_baseline(target.folder, target.repository, fileName, [&base, &fileName]() -> std::optional<bool> {
            // A store whose files are not there yet holds no version; it is not made just to look.
            if (!exists(base + ".cir") || !exists(base + ".cag"))
                return false;
            // This point is reached only when both files exist, so looking never creates a store.
            // An open or list failure answers nullopt.
            mylib_dbm store(base.c_str());
            if (!store.is_open())
                return std::nullopt;
            std::vector<dbm_entry> records;
            if (store.fetchlist(records) != DBM_OK)
                return std::nullopt;
            store.close();
            return holds_listed_version_named(records, fileName);
        });
    // The admission is turned into Move's own Status through kBaselineRefusals, and message() maps
    // those statuses back with refusalOf.
    return kBaselineRefusals.statusOf(admission, Status::TargetUnreadable);
}

VersionMover::Result VersionMover::move(OpenRepository& source, int32_t id, const MoveTarget& target,
                                        const std::string& globalIdPath)
{
    Result result;
    result.status = version_change_check(source, id, Status::SourceLocked);
    if (result.status == Status::Ok)
        result.status = checkTarget(target, source.find(id)->fname, source.store->base());
    if (result.status != Status::Ok)
        return result;

    const std::string base = target.basePath();
    // `ran` tells a counter that could not be used (the callback never ran) from a failed move.
    // counterRc alone cannot tell them apart, because the callback returns moveRc.
    bool ran = false;
    int moveRc = DBM_OK;
    int32_t revision = 0;
    const int counterRc = with_revision_counter(globalIdPath, [&](int32_t& counter) {
        ran = true;
        // The counter's value is recorded before the store receives the counter by reference.
        revision = counter;
        moveRc = source.store->move(id, base.c_str(), counter);
        return moveRc;
    });
    if (!ran) {
        result.status = Status::CounterUnreadable;
        result.error = counterRc;
        return result;
    }
    if (moveRc != DBM_OK) {
        result.status = Status::MoveFailed;
        result.error = moveRc;
        return result;
    }
    result.moved = true;
    result.revision = revision;
    // A move that succeeded keeps `moved` true even when the advanced counter could not be
    // written.
    if (counterRc != DBM_OK) {
        result.status = Status::CounterNotWritten;
        result.error = counterRc;
    } else {
        result.status = Status::Ok;
    }
    if (int rc = refetch_records(source); rc != DBM_OK) {
        // The version is gone from the store even though it could not be read back.
        std::erase_if(source.records, [id](const dbm_entry& r) { return r.id == id; });
        // RefetchFailed replaces only Ok, so an earlier CounterNotWritten is the status still
        // reported.
        if (result.status == Status::Ok) {
            result.status = Status::RefetchFailed;
            result.error = rc;
        }
    }
    return result;
}

std::string VersionMover::message(const Result& result, const std::string& repository)
{
    // Only the Result overload sees `error`, so a counter failure gets its specific text here
    // rather than the generic one.
    if (result.status == Status::CounterUnreadable)
        return counter_failure_text(result.error);
    return message(result.status, repository);
}

std::string VersionMover::message(Status status, const std::string& repository)
{
    switch (status) {
    case Status::Ok:
    case Status::NoVersion:
    case Status::NotOpen:
    case Status::StoreDamaged:
    case Status::StoreReadOnly:
    case Status::SourceLocked:
        return version_change_message(status, Status::SourceLocked, repository);
    case Status::TargetLocked:
    case Status::NotInList:
    case Status::ListUnreadable:
    case Status::AlreadyInBaseline:
        // The dereference holds because all four of these statuses appear in kBaselineRefusals.
        return baseline_admission_message(*kBaselineRefusals.refusalOf(status), repository);
    case Status::NoTarget:
        return "Please choose the repository you want to move this file into!";
    case Status::SameRepository:
        return "The file is already in this repository!";
    case Status::PathTooLong:
        return "The path of the repository " + repository + " is too long!";
    case Status::TargetUnreadable:
        return "The repository " + repository + " cannot be opened!";
    case Status::CounterUnreadable:
        return "The revision counter cannot be read!";
    case Status::MoveFailed:
        return "The file cannot be moved into the repository " + repository + "!";
    case Status::CounterNotWritten:
        return "The file was moved, but the revision counter cannot be written!";
    case Status::RefetchFailed:
        return "The file was moved, but the versions of the repository cannot be read again!";
    }
    // This line is reached only for a value that none of the cases name.
    return "The file cannot be moved!";
}
