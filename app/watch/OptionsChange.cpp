// The Options dialog's OK: settings that changed, the default database shown or hidden, the current database.
#include "OptionsChange.h"

#include "ConfigIni.h"
#include "durable_file.h"

namespace {

void make_current(OptionsChange& change, const OptionsState& state, int index)
{
    for (size_t i = 0; i < change.groups.size(); ++i)
        change.groups[i].special = static_cast<int>(i) == index;
    change.currentDb = index;
    change.dataRoot = database_root(state.locations[static_cast<size_t>(index)]);
    change.groups[static_cast<size_t>(index)].expanded = true;
    change.selectRootsOf = index;
}

void make_none_current(OptionsChange& change)
{
    for (DataBaseGroupState& g : change.groups)
        g.special = false;
    change.currentDb = -1;
    change.dataRoot.clear();
    change.clearRepository = true;
}

// The first shown group from index 1 on, or -1.
int first_shown_other(const std::vector<DataBaseGroupState>& groups)
{
    for (size_t i = 1; i < groups.size(); ++i) {
        if (groups[i].shown)
            return static_cast<int>(i);
    }
    return -1;
}

void hide_default(OptionsChange& change, const OptionsState& state)
{
    change.groups[0].shown = false;
    change.groups[0].expanded = false;
    const int other = first_shown_other(change.groups);
    if (other < 0) {
        // Only the default database, or every other one removed: nothing is left to be current.
        make_none_current(change);
        return;
    }
    // Only the default database gives way; any other current database (or none) stays.
    if (state.currentDb == 0) {
        change.clearRepository = true;
        make_current(change, state, other);
    }
}

void show_default(OptionsChange& change, const OptionsState& state)
{
    change.groups[0].shown = true;
    if (first_shown_other(change.groups) >= 0)
        return;   // while another database is shown, the current database stays
    // The repository open in any other database does not belong to the new current one.
    change.clearRepository = state.currentDb != 0;
    make_current(change, state, 0);
    change.collapseRoots = true;
}

}  // namespace

OptionsChange decide_options(const OptionsState& state, const OptionsChoice& choice)
{
    OptionsChange change;
    change.showDefault = choice.showDefault != 0 ? 1 : 0;
    change.theme = choice.theme;
    change.showChanged = change.showDefault != state.showDefault;
    change.themeChanged = change.theme != state.theme;
    change.currentDb = state.currentDb;
    change.dataRoot = state.dataRoot;
    change.groups = state.groups;
    // The database list always holds the default database; without it there is nothing to move.
    if (!change.showChanged || state.groups.empty() || state.locations.size() != state.groups.size())
        return change;
    if (change.showDefault == 0)
        hide_default(change, state);
    else
        show_default(change, state);
    return change;
}

int write_options(const std::string& iniPath, const OptionsChange& change)
{
    int first = 0;
    if (change.showChanged) {
        const int rc = WritePrivateProfileInt(iniPath, "Global", "show_default_database", change.showDefault);
        if (first == 0)
            first = rc;
    }
    if (change.themeChanged) {
        const int rc = WritePrivateProfileInt(iniPath, "DataBaseTheme", "style", change.theme);
        if (first == 0)
            first = rc;
    }
    return first;
}

std::string settings_not_kept_text(const std::string& iniPath, int error)
{
    return "The change holds only until the program ends, as " + iniPath + " cannot be written: " +
           replacement_error_text(error) + "!";
}
