// The enabled state of the repository commands for every kind of selection, as one table.
#include "CommandState.h"

#include "CommandIds.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using namespace cmd;
using Sel = CommandStateInput::Selection;
// These short names keep the table rows on one line each.
constexpr RepositoryKind Version = RepositoryKind::Version;
constexpr RepositoryKind Baseline = RepositoryKind::Baseline;

// name labels a failing row. enabled is the exact set of command ids expected, so an extra enabled
// id fails just as a missing one does.
struct Row {
    const char* name;
    CommandStateInput input;
    std::set<int> enabled;
};

// A negative db means no database: hasDatabase is derived from db, while currentDb keeps the value
// as given. For example, -1 gives hasDatabase false and currentDb -1.
CommandStateInput state(int db, Sel sel, const std::string& name, RepositoryKind kind, bool row, bool locked)
{
    CommandStateInput s;
    s.hasDatabase = db >= 0;
    s.currentDb = db;
    s.selection = sel;
    s.repositoryName = name;
    s.kind = kind;
    s.reportRow = row;
    s.baselineLocked = locked;
    return s;
}

// These are the commands that act on a focused row of the report. They are added to a case's set
// only when that row is present and the store is writable.
const std::set<int> Report = {DeleteFile, MoveFile, ViewFile, AddMemo, ViewChangeLog, CheckOut, GetLatestVersion,
                              SendByEMail};

// a is taken by value, so the sets passed in stay as they are.
std::set<int> join(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

TEST(CommandState, TheOpenStoreDecidesTheVersionCommands)
{
    using Access = CommandStateInput::StoreAccess;
    // This is the part of Report left for a read-only store: the row can be viewed, checked out or
    // sent, but not deleted, moved or given a memo.
    const std::set<int> viewing = {ViewFile, ViewChangeLog, CheckOut, GetLatestVersion, SendByEMail};
    const struct {
        const char* name;
        RepositoryKind kind;
        bool row;
        Access store;
        std::set<int> enabled;
    } rows[] = {
        {"version store that failed to open", Version, false, Access::Closed,
         {CreateRepository, DeleteRepository, RenameRepository}},
        {"baseline store that failed to open", Baseline, false, Access::Closed,
         {CreateRepository, DeleteRepository, RenameRepository, EditFileList, Lock}},
        {"read-only store", Version, false, Access::ReadOnly,
         {CreateRepository, DeleteRepository, RenameRepository, Find, FindNext}},
        {"read-only store, focused row", Version, true, Access::ReadOnly,
         join({CreateRepository, DeleteRepository, RenameRepository, Find, FindNext}, viewing)},
        {"writable store, focused row", Version, true, Access::Writable,
         join({CreateRepository, DeleteRepository, RenameRepository, AddFile, AddMultipleFile, Find, FindNext},
              Report)},
    };
    // Every row uses database 0, the repository "docs" and no lock. Only the kind, the focused row
    // and the store's access change, and only ids inside the repository range are asked.
    for (const auto& r : rows) {
        CommandStateInput input = state(0, Sel::Repository, "docs", r.kind, r.row, false);
        input.store = r.store;
        std::set<int> enabled;
        for (int id = FirstRepositoryCommand; id <= LastRepositoryCommand; ++id)
            if (repository_command_enabled(input, id))
                enabled.insert(id);
        EXPECT_EQ(enabled, r.enabled) << r.name;
    }
}

TEST(CommandState, EveryCaseOfTheTable)
{
    const std::set<int> repoNoRow = {CreateRepository, DeleteRepository, RenameRepository, AddFile, AddMultipleFile,
                                     Find, FindNext};
    // Notable rows: "default" in database 0 loses Delete and Rename, but in database 2 it keeps
    // them. A locked baseline swaps Lock for UnLock, gives up AddFile, Delete, Rename and
    // EditFileList, and keeps only the viewing part of Report.
    const Row rows[] = {
        {"no database, even with a repository and a row", state(-1, Sel::Repository, "docs", Version, true, false),
         {}},
        {"database, nothing selected", state(0, Sel::None, "", Version, false, false), {CreateRepository}},
        {"database, nothing selected, focused row", state(0, Sel::None, "", Version, true, false),
         join({CreateRepository}, Report)},
        {"root selected", state(0, Sel::Root, "Repository", Baseline, false, false), {CreateRepository}},
        {"root selected, focused row", state(0, Sel::Root, "Repository", Version, true, false),
         join({CreateRepository}, Report)},
        // A repository may be called "Repository"; it is still a repository, not the root.
        {"repository named like the root", state(1, Sel::Repository, "Repository", Version, false, false), repoNoRow},
        {"version repository", state(0, Sel::Repository, "docs", Version, false, false), repoNoRow},
        {"version repository, focused row", state(0, Sel::Repository, "docs", Version, true, false),
         join(repoNoRow, Report)},
        {"default of the default database", state(0, Sel::Repository, "default", Version, true, false),
         join({CreateRepository, AddFile, AddMultipleFile, Find, FindNext}, Report)},
        {"default baseline of the default database", state(0, Sel::Repository, "default", Baseline, false, false),
         {CreateRepository, AddFile, AddMultipleFile, Find, FindNext, EditFileList, Lock}},
        {"default in another database is ordinary", state(2, Sel::Repository, "default", Version, false, false),
         repoNoRow},
        {"unlocked baseline, focused row", state(0, Sel::Repository, "plans", Baseline, true, false),
         join({CreateRepository, DeleteRepository, RenameRepository, AddFile, AddMultipleFile, Find, FindNext,
               EditFileList, Lock}, Report)},
        {"locked baseline, focused row", state(0, Sel::Repository, "plans", Baseline, true, true),
         {CreateRepository, Find, FindNext, UnLock, ViewFile, ViewChangeLog, CheckOut, GetLatestVersion,
          SendByEMail}},
        {"locked baseline, no row", state(0, Sel::Repository, "plans", Baseline, false, true),
         {CreateRepository, Find, FindNext, UnLock}},
        {"lock flag of a version repository is ignored", state(0, Sel::Repository, "docs", Version, true, true),
         join(repoNoRow, Report)},
    };
    // Each row's input is asked for every id in the range and for some ids past both ends of it.
    for (const Row& row : rows) {
        std::set<int> got;
        // The ids around the range too: none of them is enabled.
        for (int id = FirstRepositoryCommand - 11; id <= LastRepositoryCommand + 10; ++id) {
            if (repository_command_enabled(row.input, id))
                got.insert(id);
        }
        EXPECT_EQ(got, row.enabled) << row.name;
    }
}
