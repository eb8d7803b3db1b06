// The single decision of which repository commands may run in the current state.
#include "CommandState.h"

#include "CommandIds.h"

namespace {

// Commands that act on the version focused in the report.
bool is_report_command(int id)
{
    switch (id) {
    case cmd::DeleteFile: case cmd::MoveFile: case cmd::ViewFile: case cmd::AddMemo:
    case cmd::ViewChangeLog: case cmd::CheckOut: case cmd::GetLatestVersion: case cmd::SendByEMail:
        return true;
    default:
        return false;
    }
}

// Report commands that change the repository, and so stay off on a locked baseline.
bool changes_repository(int id)
{
    return id == cmd::DeleteFile || id == cmd::MoveFile || id == cmd::AddMemo;
}

// Whether the open repository's store allows the command: the version commands read it, and
// the check-ins and report changes also write it. The repository commands and the baseline list
// commands work on the files themselves, so a store that failed to open does not hold them back.
bool store_allows(CommandStateInput::StoreAccess access, int id)
{
    using Access = CommandStateInput::StoreAccess;
    const bool adds = id == cmd::AddFile || id == cmd::AddMultipleFile;
    const bool reads = adds || id == cmd::Find || id == cmd::FindNext || is_report_command(id);
    if (!reads)
        return true;
    if (access == Access::Closed)
        return false;
    if (access == Access::ReadOnly)
        return !(adds || changes_repository(id));
    return true;
}

// The rule of each command before the store is looked at.
bool decided_without_store(const CommandStateInput& s, int id)
{
    if (s.selection != CommandStateInput::Selection::Repository) {
        // Nothing or the root is selected: only creation, and what the focused row allows.
        if (id == cmd::CreateRepository)
            return true;
        return is_report_command(id) && s.reportRow;
    }

    const bool locked = s.kind == RepositoryKind::Baseline && s.baselineLocked;
    const bool protectedDefault = s.repositoryName == "default" && s.currentDb == 0;
    switch (id) {
    case cmd::CreateRepository:
    case cmd::Find:
    case cmd::FindNext:
        return true;
    case cmd::DeleteRepository:
    case cmd::RenameRepository:
        return !protectedDefault && !locked;
    case cmd::AddFile:
    case cmd::AddMultipleFile:
        return !locked;
    case cmd::EditFileList:
    case cmd::Lock:
        return s.kind == RepositoryKind::Baseline && !locked;
    case cmd::UnLock:
        return s.kind == RepositoryKind::Baseline && locked;
    default:
        break;
    }
    if (is_report_command(id))
        return s.reportRow && !(changes_repository(id) && locked);
    return false;
}

}  // namespace

bool is_repository_command(int id)
{
    return id >= cmd::FirstRepositoryCommand && id <= cmd::LastRepositoryCommand;
}

bool repository_command_enabled(const CommandStateInput& s, int id)
{
    if (!is_repository_command(id) || !s.hasDatabase)
        return false;
    return decided_without_store(s, id) && store_allows(s.store, id);
}

