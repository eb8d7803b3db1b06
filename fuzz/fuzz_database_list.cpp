// Fuzz target of database.list: a fuzzed list is read by both programs' readers, a database is
// added and one removed, and every line the change does not concern stays byte for byte.
//
// Input: a selector byte, the name to add (up to a NUL), then the list.
#include "DataBaseList.h"
#include "FuzzSupport.h"

namespace {

// A location the list may name without leading out of the work folder.
bool staysInside(const std::string& location)
{
    return !location.empty() && location[0] != '/' && location.find("..") == std::string::npos;
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    Sandbox& box = Sandbox::get();
    box.reset();
    box.mkdir("db1");
    box.mkdir("db2");
    add(std::string(1, '\0') + "Docs" + std::string(1, '\0'));
    const std::string list = box.path("database.list");
    AddToDataBaseList(list, "Docs", "db1");
    add(std::string(1, '\1') + "Docs" + std::string(1, '\0') + box.read("database.list"));
    AddToDataBaseList(list, "Projects 2024", "db2");
    AddToDataBaseList(list, "Ünïcode", "db1");
    add(std::string(1, '\2') + "More" + std::string(1, '\0') + box.read("database.list"));
    box.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    box.mkdir("db1");
    box.mkdir("db2");
    fuzz::Input in(data, size);
    const uint8_t selector = in.byte();
    const std::string name = in.text(64);
    const std::string before = in.rest();
    box.write("database.list", before);
    const std::string list = box.path("database.list");

    // The dialog's rows: every line with a name, no line break or bar inside a field.
    const std::vector<DataBaseEntry> rows = read_database_list_rows(list);
    FUZZ_CHECK(rows.size() <= fuzz::rawLines(before).size(), "more rows than lines");
    bool inside = true;
    for (const DataBaseEntry& row : rows) {
        FUZZ_CHECK(!row.name.empty() && row.name.find_first_of("|\n") == std::string::npos &&
                       row.location.find_first_of("|\n") == std::string::npos,
                   "a row holds a bar or a line break");
        inside = inside && (row.location.empty() || staysInside(row.location));
    }

    // The programs' lists: the default entry as asked, then only existing folders. Quillet also
    // makes their baseline folders, so it only reads lists whose folders lie in the work folder.
    const bool quillet = (selector & 1) != 0 && inside;
    const std::vector<DataBaseEntry> entries =
        LoadDataBaseList(list, box.path("default"), quillet ? DataBaseListFor::Quillet : DataBaseListFor::Stowlet,
                         (selector >> 1) & 1);
    FUZZ_CHECK(box.read("database.list") == before, "reading the list changed it");
    const size_t defaults = (quillet || ((selector >> 1) & 1)) ? 1 : 0;
    FUZZ_CHECK(entries.size() >= defaults && entries.size() - defaults <= rows.size(), "more databases than rows");
    if (defaults)
        FUZZ_CHECK(entries[0].name == DEFAULT_DATABASE_NAME, "the default database is not first");
    for (size_t i = defaults; i < entries.size(); ++i)
        FUZZ_CHECK(!entries[i].location.empty(), "a database without a location was listed");

    // Adding: the old bytes stay in front, the new row comes last.
    const int added = AddToDataBaseList(list, name, "db1");
    const std::string afterAdd = box.read("database.list");
    if (added == 0) {
        FUZZ_CHECK(afterAdd.compare(0, before.size(), before) == 0, "adding a database changed the lines before it");
        const std::vector<DataBaseEntry> now = read_database_list_rows(list);
        FUZZ_CHECK(!now.empty() && now.back().name == name && now.back().location == "db1",
                   "the added database is not the last row");
        for (const DataBaseEntry& row : rows)
            FUZZ_CHECK(row.name != name, "a name already listed was added again");
    } else {
        FUZZ_CHECK(afterAdd == before, "a refused addition changed the list");
        if (added == kListed) {
            bool listed = false;
            for (const DataBaseEntry& row : rows)
                listed = listed || row.name == name;
            FUZZ_CHECK(listed, "an addition was refused as listed for a name that is not");
        }
    }

    // Removing: exactly the lines of that name go, every other byte stays.
    const std::vector<DataBaseEntry> now = read_database_list_rows(list);
    if (!now.empty()) {
        const std::string gone = now[selector % now.size()].name;
        FUZZ_CHECK(RemoveFromDataBaseList(list, gone) == 0, "removing a database failed");
        std::vector<std::string> dropped;
        FUZZ_CHECK(fuzz::isLinesRemoved(afterAdd, box.read("database.list"), dropped) && !dropped.empty(),
                   "removing a database changed more than whole lines");
        for (const DataBaseEntry& row : read_database_list_rows(list))
            FUZZ_CHECK(row.name != gone, "a removed database is still listed");
    }
    box.expectOnly({"database.list", "database.list.lck", "db1/", "db2/", "default/"});
    return 0;
}
