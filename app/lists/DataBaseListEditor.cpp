// The database list as the Edit DataBase List dialog changes it, and the pages that follow each change.
#include "DataBaseListEditor.h"

#include "PathLimit.h"
#include "debug_print.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// True for any byte below 0x20 or equal to 0x7F; the cast to unsigned char keeps bytes of 0x80 and
// above, as in UTF-8 sequences, from counting.
bool has_control_character(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// True when the text holds a '|', a carriage return or a newline; other control characters are not
// looked for here.
bool has_bar_or_line_end(const std::string& text)
{
    return text.find_first_of("|\r\n") != std::string::npos;
}

// Equality that ignores case for ASCII letters only: every other byte, including those of
// non-ASCII letters, must match exactly, and strings of different length are never equal.
bool equals_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Drops trailing '/' but keeps a lone root: "/data//" becomes "/data", and "/" stays "/".
std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

// Ok maps to an empty text, which shows no box; the return after the switch covers values outside
// the enumerators.
std::string database_list_message(DataBaseListResult result)
{
    switch (result) {
    case DataBaseListResult::Ok:
        return {};
    case DataBaseListResult::NameEmpty:
        return "you must input a database name!";
    case DataBaseListResult::NameIsDefault:
        return "default database is already exist, please change the name";
    case DataBaseListResult::NameBadCharacter:
        return "A database name can't hold \"|\", line ends or control characters!";
    case DataBaseListResult::LocationEmpty:
        return "you must select a location for this database!";
    case DataBaseListResult::LocationBadCharacter:
        return "The location of a database can't hold \"|\" or line ends!";
    case DataBaseListResult::LocationTooLong:
        return path_limit_message("database's path");
    case DataBaseListResult::LocationNotFolder:
        return "The location of this database is not a folder!";
    case DataBaseListResult::NameExists:
        return "The database name is already exist,please change the name!";
    case DataBaseListResult::ListUnavailable:
        return "The database list can not be opened!";
    case DataBaseListResult::RemoveFailed:
        return "The database could not be removed from the database list!";
    }
    return {};
}

// Only trailing spaces and tabs go and leading blanks stay, so "  db" followed by a space and a
// tab gives "  db"; a name of blanks only gives an empty string.
std::string trim_database_name(const std::string& name)
{
    const std::size_t end = name.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// The checks run in order and the first failure is returned, so the name is judged before the
// location; they run on the trimmed name, so a trailing tab is gone before the control-character
// check sees it.
DataBaseListResult check_new_database(const std::string& name, const std::string& location)
{
    const std::string trimmed = trim_database_name(name);
    if (trimmed.empty())
        return DataBaseListResult::NameEmpty;
    if (equals_ignoring_case(trimmed, DEFAULT_DATABASE_NAME) || equals_ignoring_case(trimmed, "Default"))
        return DataBaseListResult::NameIsDefault;
    if (has_control_character(trimmed) || trimmed.find('|') != std::string::npos)
        return DataBaseListResult::NameBadCharacter;
    // The location is not trimmed; here it is checked only for being empty and for '|' or line
    // ends, while its length is checked in add().
    if (location.empty())
        return DataBaseListResult::LocationEmpty;
    if (has_bar_or_line_end(location))
        return DataBaseListResult::LocationBadCharacter;
    return DataBaseListResult::Ok;
}

// Works on a snapshot and changes nothing. Example: groups Default, A, B shown and a hidden A at
// index 3, current 1, name A: only index 1 is hidden, since 3 is hidden already; the current group
// is hidden, so the repository is cleared and newCurrent becomes 0, the first group still shown.
DataBaseRemovalPlan plan_database_removal(const std::vector<DataBaseGroup>& groups, int current,
                                          int openRepositoryDb, const std::string& name)
{
    DataBaseRemovalPlan plan;
    std::vector<bool> shown;
    shown.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        bool keep = groups[i].shown;
        // Index 0 is never hidden even when its name matches, and groups already hidden are not
        // listed again.
        if (keep && i > 0 && groups[i].name == name) {
            plan.hide.push_back(static_cast<int>(i));
            keep = false;
        }
        shown.push_back(keep);
    }
    // A negative index, meaning none, never counts as hidden.
    auto isHidden = [&](int index) {
        return index >= 0 && std::find(plan.hide.begin(), plan.hide.end(), index) != plan.hide.end();
    };

    if (isHidden(current)) {
        plan.clearRepository = true;
        plan.changeCurrent = true;
        // Searched after the hiding above, so a removed group cannot be chosen; with no group left
        // shown the result is -1.
        auto first = std::find(shown.begin(), shown.end(), true);
        plan.newCurrent = first == shown.end() ? -1 : static_cast<int>(first - shown.begin());
    }
    // The open repository may belong to a database other than the current one; it is cleared when
    // its own database is hidden, even if the current one stays.
    if (isHidden(openRepositoryDb))
        plan.clearRepository = true;
    return plan;
}

DataBaseListEditor::DataBaseListEditor(std::string listPath, DataBasePages& pages)
    : m_listPath(std::move(listPath)), m_pages(pages)
{
}

std::vector<DataBaseEntry> DataBaseListEditor::rows() const
{
    return read_database_list_rows(m_listPath);
}

// All checks come before database.list is touched, so a refused name or location leaves the file
// and the pages unchanged; the entry written is normalised to the trimmed name and the location
// without trailing slashes.
DataBaseListEditor::AddResult DataBaseListEditor::add(const std::string& name, const std::string& location)
{
    AddResult result;
    result.status = check_new_database(name, location);
    if (result.status != DataBaseListResult::Ok)
        return result;
    if (exceeds_path_limit(location)) {
        result.status = DataBaseListResult::LocationTooLong;
        return result;
    }
    result.entry = DataBaseEntry{trim_database_name(name), without_trailing_slashes(location)};

    // Return codes of AddToDataBaseList: 0 lists the entry, kListed means the name is listed
    // already, -3 and -4 are reported as a bad name and as a location that is not a folder, and
    // any other value as an unusable list.
    switch (AddToDataBaseList(m_listPath, result.entry.name, result.entry.location)) {
    case 0:
        break;
    case kListed:
        result.status = DataBaseListResult::NameExists;
        return result;
    case -3:
        result.status = DataBaseListResult::NameBadCharacter;
        return result;
    case -4:
        result.status = DataBaseListResult::LocationNotFolder;
        return result;
    default:
        result.status = DataBaseListResult::ListUnavailable;
        return result;
    }

    // The page lists the baseline folder, so it must exist before the page is built.
    const std::string baseline = result.entry.location == "/" ? "/baseline" : result.entry.location + "/baseline";
    // The root location gets "/baseline" rather than "//baseline"; an existing folder counts as
    // success, and any other failure is only recorded in baselineFolderError and logged, so the
    // page is still built.
    if (::mkdir(baseline.c_str(), 0777) != 0 && errno != EEXIST) {
        result.baselineFolderError = errno;
        debug_print("cannot create %s: errno %d\n", baseline.c_str(), result.baselineFolderError);
    }

    // A page that could not be made (-1) is never made current; a new database becomes current
    // only when none was, with its tree roots collapsed.
    result.index = m_pages.addDataBasePage(result.entry);
    if (result.index >= 0 && m_pages.currentDataBase() == -1) {
        m_pages.setCurrentDataBase(result.index, true);
        result.becameCurrent = true;
    }
    return result;
}

// The list file is rewritten first; the pages change only when that succeeded.
DataBaseListEditor::RemoveResult DataBaseListEditor::remove(const std::string& name)
{
    RemoveResult result;
    if (name.empty()) {
        result.status = DataBaseListResult::NameEmpty;
        return result;
    }
    if (RemoveFromDataBaseList(m_listPath, name) != 0) {
        // Hiding the page anyway would bring the database back at the next start unannounced.
        result.status = DataBaseListResult::RemoveFailed;
        return result;
    }

    // The plan works on a copy of each page's name and shown flag, taken before anything is
    // hidden.
    std::vector<DataBaseGroup> groups;
    for (int i = 0; i < m_pages.dataBaseCount(); ++i)
        groups.push_back(DataBaseGroup{m_pages.dataBase(i).name, m_pages.isDataBaseShown(i)});
    result.plan = plan_database_removal(groups, m_pages.currentDataBase(), m_pages.openRepositoryDataBase(), name);

    // Order: the pages are hidden, then the open repository is closed, then the new current
    // database is set, without collapsing its tree roots.
    for (int index : result.plan.hide)
        m_pages.hideDataBasePage(index);
    if (result.plan.clearRepository)
        m_pages.clearCurrentRepository();
    if (result.plan.changeCurrent)
        m_pages.setCurrentDataBase(result.plan.newCurrent, false);
    return result;
}
