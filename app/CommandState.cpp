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

}  // namespace

bool is_repository_command(int id)
{
    return id >= cmd::FirstRepositoryCommand && id <= cmd::LastRepositoryCommand;
}

bool repository_command_enabled(const CommandStateInput& s, int id)
{
    if (!is_repository_command(id) || !s.hasDatabase)
        return false;

    if (s.selection != CommandStateInput::Selection::Repository) {
        // Nothing or the root is selected: only creation, and what the focused row allows.
        if (id == cmd::CreateRepository)
            return true;
        return is_report_command(id) && s.reportRow;
    }

    const bool locked = s.kind == 1 && s.baselineLocked;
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
        return s.kind == 1 && !locked;
    case cmd::UnLock:
        return s.kind == 1 && locked;
    default:
        break;
    }
    if (is_report_command(id))
        return s.reportRow && !(changes_repository(id) && locked);
    return false;
}
