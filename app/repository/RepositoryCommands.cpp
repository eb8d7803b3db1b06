// Creating, renaming and deleting the files of a repository without ever replacing a file.
#include "RepositoryCommands.h"

#include "BaselineFiles.h"
#include "mylib_dbm.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Uses lstat, so a symbolic link counts as present by its own name even when what it points to is
// gone. A dangling link therefore still blocks a name in create and rename.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Every file a repository may own, the store files first.
std::vector<std::string> repositoryFiles(const std::string& dbFolder, RepositoryKind kind, const std::string& name)
{
    // Index 0 and 1 are the two store files and index 2 and 3 the baseline's list and lock. rename
    // and remove rely on this order. A version repository yields two entries, a baseline four.
    const std::string base = repository_base_path(dbFolder, kind, name);
    std::vector<std::string> files{base + ".cir", base + ".cag"};
    if (kind == RepositoryKind::Baseline) {
        files.push_back(baseline_list_path(dbFolder, name));
        files.push_back(baseline_lock_path(dbFolder, name));
    }
    return files;
}

}  // namespace

int RepositoryCommands::moveNoReplace(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST instead of replacing
    // it. That refusal is passed straight back at the next check.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    // Only these three codes mean the flag itself is not supported; any other failure, EEXIST
    // included, is the caller's answer.
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    // A file system without the no-replace rename: a hard link refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    // If the old name cannot be removed, the link just made is dropped again, so the file ends up
    // under one name only. The unlink error is reported, not the link's.
    if (::unlink(from.c_str()) != 0) {
        const int unlinkErr = errno;
        ::unlink(to.c_str());
        return unlinkErr;
    }
    return 0;
}

namespace {

RepositoryResult checkName(const std::string& dbFolder, RepositoryKind kind, const std::string& name)
{
    return name_check_result(validate_repository_name(dbFolder, kind, name));
}

}  // namespace

// Each NameCheck value maps one to one. The return after the switch catches a value outside the
// enumerators and reports it as a bad character.
RepositoryResult name_check_result(NameCheck check)
{
    switch (check) {
    case NameCheck::Ok: return RepositoryResult::Ok;
    case NameCheck::Empty: return RepositoryResult::NameEmpty;
    case NameCheck::TooLong: return RepositoryResult::NameTooLong;
    case NameCheck::BadCharacter: return RepositoryResult::NameBadCharacter;
    case NameCheck::Dots: return RepositoryResult::NameDots;
    case NameCheck::PathTooLong: return RepositoryResult::PathTooLong;
    }
    return RepositoryResult::NameBadCharacter;
}

// Ok and IsRoot give an empty caption, which callers take as "show nothing". `renaming` only
// changes the IsDefault text.
RepositoryMessage repository_message(RepositoryResult result, const std::string& name, bool renaming)
{
    switch (result) {
    case RepositoryResult::Ok:
    case RepositoryResult::IsRoot:
        return {};
    case RepositoryResult::NameEmpty:
        return {"ERROR", "A repository name must be gaven!"};
    case RepositoryResult::NameTooLong:
        return {"ERROR", "The length of repository name can't be larger than 100 characters!"};
    case RepositoryResult::NameBadCharacter:
        return {"ERROR", "A repository name can't hold \"/\", \"\\\" or control characters!"};
    case RepositoryResult::NameDots:
        return {"ERROR", "A repository name can't be \".\" or \"..\"!"};
    case RepositoryResult::PathTooLong:
        return {"ERROR", "The repository name is too long for the folder of this database!"};
    case RepositoryResult::AlreadyExists:
        return {"ERROR!", "Repository " + name + " already exist,please change another name!"};
    case RepositoryResult::CreateFailed:
        return {"ERROR!", "Can not create repository " + name + "!"};
    case RepositoryResult::RenameFailed:
        return {"ERROR!", "rename fail!"};
    case RepositoryResult::RenameIncomplete:
        return {"ERROR!", "rename fail! Some files of repository " + name + " could not be moved back."};
    case RepositoryResult::DeleteFailed:
        return {"ERROR!", "Can not delete the files of repository " + name + "!"};
    case RepositoryResult::IsDefault:
        return {"ERROR!", renaming ? "Can not rename \"default\" repository!" : "Can not delete \"default\" repository!"};
    case RepositoryResult::Locked:
        return {"ERROR!", "Repository " + name + " is locked!"};
    }
    return {"ERROR!", "rename fail!"};
}

RepositoryMessage delete_repository_question(const std::string& name)
{
    return {"WARNING!", "Do you sure delete " + name +
                            " repository? if you do, the files in this repository will be deleted too!"};
}

RepositoryResult RepositoryCommands::create(const std::string& dbFolder, RepositoryKind kind, const std::string& name)
{
    // Every candidate file is checked, the list and lock included for a baseline. A leftover lock
    // or list of a deleted baseline thus keeps its name from being reused.
    const RepositoryResult check = checkName(dbFolder, kind, name);
    if (check != RepositoryResult::Ok)
        return check;
    for (const std::string& file : repositoryFiles(dbFolder, kind, name)) {
        if (exists(file))
            return RepositoryResult::AlreadyExists;
    }
    const std::string base = repository_base_path(dbFolder, kind, name);
    // Constructing the store opens or creates its two files. Closing it right after leaves only
    // the empty files on disk.
    mylib_dbm store(base.c_str());
    if (!store.is_open()) {
        // Half-made files of a name that was free a moment ago would block the name for good.
        ::unlink((base + ".cir").c_str());
        ::unlink((base + ".cag").c_str());
        return RepositoryResult::CreateFailed;
    }
    store.close();
    return RepositoryResult::Ok;
}

RepositoryResult RepositoryCommands::rename(const std::string& dbFolder, RepositoryKind kind,
                                            const std::string& oldName, const std::string& newName,
                                            const FileMover& mover)
{
    // A bad old name cannot come from the name dialog, so it is reported as a plain rename failure
    // rather than a name error.
    if (checkName(dbFolder, kind, oldName) != RepositoryResult::Ok)
        return RepositoryResult::RenameFailed;
    const RepositoryResult check = checkName(dbFolder, kind, newName);
    if (check != RepositoryResult::Ok)
        return check;

    const std::vector<std::string> from = repositoryFiles(dbFolder, kind, oldName);
    const std::vector<std::string> to = repositoryFiles(dbFolder, kind, newName);
    for (const std::string& target : to) {
        if (exists(target))
            return RepositoryResult::AlreadyExists;
    }
    // The two store files must be there; the list and the lock move only when they exist.
    if (!exists(from[0]) || !exists(from[1]))
        return RepositoryResult::RenameFailed;

    // The second store file moves before the first, then the list and the lock. For a version
    // repository, indexes 2 and 3 are past the end and skipped. A baseline whose list or lock is
    // absent skips that entry alone.
    static constexpr std::size_t kOrder[] = {1, 0, 2, 3};
    std::vector<std::size_t> moved;
    for (std::size_t i : kOrder) {
        if (i >= from.size() || (i >= 2 && !exists(from[i])))
            continue;
        // Even though every target was checked above, a file may appear in between; the mover's
        // own refusal catches that.
        const int err = mover(from[i], to[i]);
        // EEXIST on the first move means nothing has changed yet, so it is reported as a taken
        // name. On a later move it goes through the undo path like any other failure.
        if (err == EEXIST && moved.empty())
            return RepositoryResult::AlreadyExists;
        if (err != 0) {
            bool undone = true;
            // Undoes the finished moves in reverse order. Example: with moves 1 and 0 done and the
            // list failing, 0 is moved back and then 1. A failure to move back leaves the files
            // split between both names.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                if (mover(to[*it], from[*it]) != 0)
                    undone = false;
            }
            return undone ? RepositoryResult::RenameFailed : RepositoryResult::RenameIncomplete;
        }
        moved.push_back(i);
    }
    // The old list's lock file holds nothing; the renamed list gets its own when it is written.
    if (kind == RepositoryKind::Baseline)
        ::unlink(baseline_list_lock_path(dbFolder, oldName).c_str());
    return RepositoryResult::Ok;
}

RepositoryResult RepositoryCommands::remove(const std::string& dbFolder, RepositoryKind kind, const std::string& name)
{
    if (checkName(dbFolder, kind, name) != RepositoryResult::Ok)
        return RepositoryResult::DeleteFailed;
    // The index file first: without it no program sees the repository any more, whatever
    // happens to the rest.
    for (const std::string& file : repositoryFiles(dbFolder, kind, name)) {
        // Files are unlinked in the list's order, and the first hard failure stops the loop. The
        // files before it are already gone and those after it remain.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            return RepositoryResult::DeleteFailed;
    }
    // The list's lock file holds nothing; it is made again when a list of this name is written.
    if (kind == RepositoryKind::Baseline)
        ::unlink(baseline_list_lock_path(dbFolder, name).c_str());
    return RepositoryResult::Ok;
}

RepositoryResult RepositoryCommands::checkChangeable(const std::string& dbFolder, RepositoryKind kind,
                                                     const std::string& name, bool isRoot, bool defaultDatabase)
{
    // The root is checked before anything else, and the default name before the lock. An item that
    // is both the root and "default" therefore reports IsRoot.
    if (isRoot)
        return RepositoryResult::IsRoot;
    if (defaultDatabase && name == "default")
        return RepositoryResult::IsDefault;
    // Only a lock check that returns exactly 1 counts as locked; any other value lets the change
    // go ahead.
    if (kind == RepositoryKind::Baseline && IsBaselineLocked(dbFolder, name) == 1)
        return RepositoryResult::Locked;
    return RepositoryResult::Ok;
}
