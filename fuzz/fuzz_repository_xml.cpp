// Fuzz target of the repository.xml reader: whatever trees a fuzzed file gives are written
// and read back, which must give the same trees and the same text again.
#include "FuzzSupport.h"
#include "RepositoryXml.h"
#include "xcfg.h"

#include <set>

namespace {

// The database names the top-level elements carry, in order of first appearance.
std::vector<std::string> databaseNames(const std::string& path)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    xcfg_doc doc;
    if (xcfg_load(&doc, path.c_str()) != 0 || !doc.root) {
        xcfg_free(&doc);
        return names;
    }
    for (const xcfg_node* element = doc.root->child.get(); element; element = element->next.get()) {
        char value[XCFG_MAX_TEXT + 1];
        if (xcfg_get_string(element, "database_name", value, sizeof value) == 0 && seen.insert(value).second)
            names.emplace_back(value);
    }
    xcfg_free(&doc);
    return names;
}

std::vector<RepositoryXmlDatabase> treesOf(const RepositoryXml& xml, const std::vector<std::string>& names,
                                           bool wholeTrees)
{
    std::vector<RepositoryXmlDatabase> databases;
    for (const std::string& name : names) {
        RepositoryXmlDatabase db;
        db.name = name;
        const RepositoryXml::Tree version = xml.tree(name, RepositoryKind::Version);
        const RepositoryXml::Tree baseline = xml.tree(name, RepositoryKind::Baseline);
        if (wholeTrees)
            FUZZ_CHECK(version.status == RepositoryXml::Status::Ok && baseline.status == RepositoryXml::Status::Ok,
                       "a file this program wrote reads back with an error");
        db.version = version.repositories;
        db.baseline = baseline.repositories;
        databases.push_back(std::move(db));
    }
    return databases;
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    const std::vector<std::vector<RepositoryXmlDatabase>> files = {
        {},
        {{"Default DataBase", {{"default", {}}, {"docs", {{"drafts", {}}}}}, {{"default", {}}}}},
        {{"Default DataBase", {{"default", {}}}, {}},
         {"Projects \"2024\" & <co>", {{"plans", {{"q1", {{"week 1", {}}}}, {"q2", {}}}}}, {{"release", {}}}}},
        {{"Ünïcode — база", {{"文書", {}}}, {{"tab\there", {{"line\nend", {}}}}}}},
    };
    for (const auto& databases : files) {
        std::string text;
        RepositoryXml::toText(databases, text);
        add(text);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    box.write("repository.xml", data, size);

    RepositoryXml first;
    const RepositoryXml::Status status = first.load(box.path("repository.xml"));
    FUZZ_CHECK(status == RepositoryXml::Status::Ok || status == RepositoryXml::Status::Invalid,
               "a readable file loaded with an unexpected status");
    if (status != RepositoryXml::Status::Ok) {
        FUZZ_CHECK(first.tree("Default DataBase", RepositoryKind::Version).repositories.empty(),
                   "a file that failed to load gave a tree");
        return 0;
    }
    const std::vector<std::string> names = databaseNames(box.path("repository.xml"));
    const std::vector<RepositoryXmlDatabase> read = treesOf(first, names, false);

    // Written through the program's own writer into a fresh file, then read again.
    int error = 0;
    FUZZ_CHECK(RepositoryXml::write(box.path("again.xml"), read, &error) == RepositoryXml::Status::Ok,
               "the trees read from a file could not be written (error " + std::to_string(error) + ")");
    RepositoryXml second;
    FUZZ_CHECK(second.load(box.path("again.xml")) == RepositoryXml::Status::Ok, "a written file does not load");
    const std::vector<RepositoryXmlDatabase> reread = treesOf(second, names, true);
    for (size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(reread[i].version == read[i].version && reread[i].baseline == read[i].baseline,
                   "the trees of \"" + read[i].name + "\" changed on the way through the file");
    }
    std::string text;
    FUZZ_CHECK(RepositoryXml::toText(reread, text) == RepositoryXml::Status::Ok && text == box.read("again.xml"),
               "writing the trees read back does not give the same text");
    box.expectOnly({"repository.xml", "again.xml"});
    return 0;
}
