// database.list: adding, removing and listing the databases besides the default one.
#include "DataBaseList.h"

#include "TextFile.h"
#include "debug_print.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

using filerules::TextLine;

// The name a list line is matched by; a blank line has no fields and gives an empty name.
std::string first_field(const std::string& text)
{
    std::vector<std::string> fields = filerules::split_fields(text);
    return fields.empty() ? std::string() : fields[0];
}

// A lone "/" is kept; "/data//" becomes "/data".
std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A baseline folder that already exists fails mkdir with EEXIST, which is ignored like any other
// failure.
void make_baseline_folder(const std::string& location)
{
    ::mkdir(filerules::join_path(location, "baseline").c_str(), 0777);   // errors do not matter here
}

}  // namespace

int AddToDataBaseList(const std::string& listPath, const std::string& name, const std::string& location)
{
    // -3 keeps out values that would break the "name|location|" line or make an empty field.
    if (name.empty() || location.empty() || filerules::has_bar_or_line_break(name) ||
        filerules::has_bar_or_line_break(location))
        return -3;
    if (!filerules::is_folder(location))
        return -4;

    // The predicate makes a line with the same first field count as already listed; names are
    // compared exactly, letter case included.
    return filerules::append_line_locked(listPath, name + "|" + location + "|\r\n", "\r\n",
                                         [&](const std::string& text) { return first_field(text) == name; });
}

int RemoveFromDataBaseList(const std::string& listPath, const std::string& name)
{
    // Every line whose first field equals the name is dropped, so duplicate lines all go at once.
    return filerules::remove_lines_locked(listPath,
                                          [&](const std::string& text) { return first_field(text) == name; });
}

std::vector<DataBaseEntry> read_database_list_rows(const std::string& listPath)
{
    std::vector<DataBaseEntry> rows;
    // The error code is dropped here; a list that cannot be read gives no rows.
    read_database_list_rows(listPath, rows);
    return rows;
}

int read_database_list_rows(const std::string& listPath, std::vector<DataBaseEntry>& rows)
{
    rows.clear();
    std::vector<TextLine> lines;
    // On failure rows stays cleared, so a caller never sees rows of an earlier list.
    if (const int rc = filerules::read_lines(listPath, lines); rc != 0)
        return rc;
    for (const TextLine& line : lines) {
        std::vector<std::string> fields = filerules::split_fields(line.text);
        if (fields.empty())
            continue;
        // A line with only a name gets an empty location, which highest_stored_revision then
        // skips.
        rows.push_back(DataBaseEntry{fields[0], fields.size() > 1 ? fields[1] : std::string()});
    }
    return 0;
}

std::vector<DataBaseEntry> LoadDataBaseList(const std::string& listPath, const std::string& defaultFolder,
                                            DataBaseListFor program, int showDefault)
{
    std::vector<DataBaseEntry> entries;
    const bool quillet = program == DataBaseListFor::Quillet;
    // Quillet always lists the default database; Stowlet lists it only when showDefault is
    // nonzero.
    if (quillet || showDefault != 0) {
        entries.push_back(DataBaseEntry{DEFAULT_DATABASE_NAME, without_trailing_slashes(defaultFolder)});
        if (quillet)
            make_baseline_folder(defaultFolder);
    }

    // Both programs leave an empty list behind when there was none.
    int rc = filerules::create_if_missing(listPath);
    if (rc != 0)
        debug_print("open idx errno is %d\n", rc);
    std::vector<TextLine> lines;
    if (filerules::read_lines(listPath, lines) != 0)
        return entries;
    for (const TextLine& line : lines) {
        std::vector<std::string> fields = filerules::split_fields(line.text);
        // Unlike read_database_list_rows, lines without a location or with a folder that does not
        // exist now are left out.
        if (fields.size() < 2 || !filerules::is_folder(fields[1]))
            continue;
        entries.push_back(DataBaseEntry{fields[0], without_trailing_slashes(fields[1])});
        if (quillet)
            make_baseline_folder(fields[1]);
    }
    return entries;
}
