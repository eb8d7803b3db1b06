// The file side of Create, Rename and Delete Repository, and the texts of their messages.
#pragma once
#include "Repositories.h"

#include <functional>
#include <string>

enum class RepositoryResult {
    Ok,
    NameEmpty,         // the name dialog's checks
    NameTooLong,
    NameBadCharacter,
    NameDots,
    PathTooLong,
    AlreadyExists,     // a store, list or lock file of that name is in the folder
    CreateFailed,      // the store files could not be created
    RenameFailed,      // nothing was moved (or every move was undone)
    RenameIncomplete,  // a move failed and could not be undone: some files carry the new name
    DeleteFailed,      // a file of the repository could not be deleted
    IsRoot,            // the root item is no repository: nothing happens, nothing is shown
    IsDefault,         // "default" of the default database
    Locked,            // the baseline is locked
};

struct RepositoryMessage {
    std::string caption;   // empty: nothing is shown
    std::string text;
};

// The box for a result; `name` is the repository name the command worked with.
RepositoryMessage repository_message(RepositoryResult result, const std::string& name,
                                     bool renaming = false);
RepositoryResult name_check_result(NameCheck check);
// The OK/Cancel question Delete Repository asks first (caption "WARNING!").
RepositoryMessage delete_repository_question(const std::string& name);

class RepositoryCommands {
public:
    // Moves a file to a new name: 0, or an errno value (EEXIST when the new name is taken).
    using FileMover = std::function<int(const std::string& from, const std::string& to)>;
    // The mover of rename: it fails with EEXIST instead of replacing an existing file.
    static int moveNoReplace(const std::string& from, const std::string& to);

    // Makes the store of a new repository. A name that any store, list or lock file of the
    // folder already carries is refused, so a new repository never picks up old versions or an
    // old lock.
    static RepositoryResult create(const std::string& dbFolder, RepositoryKind kind, const std::string& name);

    // Gives every file of the repository (.cag, .cir and, for a baseline, .list and .lock) the
    // new name. No file is ever replaced: every target is checked first, each move refuses an
    // existing target, and a failed move undoes the ones before it. The caller closes the
    // repository's store first.
    static RepositoryResult rename(const std::string& dbFolder, RepositoryKind kind,
                                   const std::string& oldName, const std::string& newName,
                                   const FileMover& mover = moveNoReplace);

    // Deletes the repository's .cir and .cag and, for a baseline, its .list and .lock. Files
    // that are already gone are no error. The caller closes the store first when it is open.
    static RepositoryResult remove(const std::string& dbFolder, RepositoryKind kind, const std::string& name);

    // The checks Rename and Delete make again before they act, whatever the command state said.
    static RepositoryResult checkChangeable(const std::string& dbFolder, RepositoryKind kind,
                                            const std::string& name, bool isRoot, bool defaultDatabase);
};
