// The enabled state of the repository commands for every kind of selection, as one table.
#include "CommandState.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using Sel = CommandStateInput::Selection;

struct Row {
    const char* name;
    CommandStateInput input;
    std::set<int> enabled;
};

CommandStateInput state(int db, Sel sel, const std::string& name, int kind, bool row, bool locked)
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

const std::set<int> Report = {32775, 32776, 32777, 32778, 32779, 32782, 32783, 32789};

std::set<int> join(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

TEST(CommandState, TheOpenStoreDecidesTheVersionCommands)
{
    using Access = CommandStateInput::StoreAccess;
    const std::set<int> viewing = {32777, 32779, 32782, 32783, 32789};
    const struct {
        const char* name;
        int kind;
        bool row;
        Access store;
        std::set<int> enabled;
    } rows[] = {
        {"version store that failed to open", 0, false, Access::Closed, {32771, 32784, 32788}},
        {"baseline store that failed to open", 1, false, Access::Closed, {32771, 32784, 32788, 32785, 32786}},
        {"read-only store", 0, false, Access::ReadOnly, {32771, 32784, 32788, 32780, 32781}},
        {"read-only store, focused row", 0, true, Access::ReadOnly, join({32771, 32784, 32788, 32780, 32781}, viewing)},
        {"writable store, focused row", 0, true, Access::Writable,
         join({32771, 32784, 32788, 32774, 32790, 32780, 32781}, Report)},
    };
    for (const auto& r : rows) {
        CommandStateInput input = state(0, Sel::Repository, "docs", r.kind, r.row, false);
        input.store = r.store;
        std::set<int> enabled;
        for (int id = 32771; id <= 32790; ++id)
            if (repository_command_enabled(input, id))
                enabled.insert(id);
        EXPECT_EQ(enabled, r.enabled) << r.name;
    }
}

TEST(CommandState, EveryCaseOfTheTable)
{
    const std::set<int> repoNoRow = {32771, 32784, 32788, 32774, 32790, 32780, 32781};
    const Row rows[] = {
        {"no database, even with a repository and a row", state(-1, Sel::Repository, "docs", 0, true, false), {}},
        {"database, nothing selected", state(0, Sel::None, "", 0, false, false), {32771}},
        {"database, nothing selected, focused row", state(0, Sel::None, "", 0, true, false), join({32771}, Report)},
        {"root selected", state(0, Sel::Root, "Repository", 1, false, false), {32771}},
        {"root selected, focused row", state(0, Sel::Root, "Repository", 0, true, false), join({32771}, Report)},
        // A repository may be called "Repository"; it is still a repository, not the root.
        {"repository named like the root", state(1, Sel::Repository, "Repository", 0, false, false), repoNoRow},
        {"version repository", state(0, Sel::Repository, "docs", 0, false, false), repoNoRow},
        {"version repository, focused row", state(0, Sel::Repository, "docs", 0, true, false), join(repoNoRow, Report)},
        {"default of the default database", state(0, Sel::Repository, "default", 0, true, false),
         join({32771, 32774, 32790, 32780, 32781}, Report)},
        {"default baseline of the default database", state(0, Sel::Repository, "default", 1, false, false),
         {32771, 32774, 32790, 32780, 32781, 32785, 32786}},
        {"default in another database is ordinary", state(2, Sel::Repository, "default", 0, false, false), repoNoRow},
        {"unlocked baseline, focused row", state(0, Sel::Repository, "plans", 1, true, false),
         join({32771, 32784, 32788, 32774, 32790, 32780, 32781, 32785, 32786}, Report)},
        {"locked baseline, focused row", state(0, Sel::Repository, "plans", 1, true, true),
         {32771, 32780, 32781, 32787, 32777, 32779, 32782, 32783, 32789}},
        {"locked baseline, no row", state(0, Sel::Repository, "plans", 1, false, true), {32771, 32780, 32781, 32787}},
        {"lock flag of a version repository is ignored", state(0, Sel::Repository, "docs", 0, true, true),
         join(repoNoRow, Report)},
    };
    for (const Row& row : rows) {
        std::set<int> got;
        for (int id = 32760; id <= 32800; ++id) {
            if (repository_command_enabled(row.input, id))
                got.insert(id);
        }
        EXPECT_EQ(got, row.enabled) << row.name;
    }
}
