// Fuzz target of the repository.xml reader: a fuzzed file fills the pages of every database it
// names, the trees are written and read back, which must give the same trees with the same kept
// content, the same unreadable parts, and the same text again; a file that cannot be read is kept
// aside byte for byte, once.
#include "FuzzSupport.h"
#include "RepositoryTrees.h"

#include <filesystem>

namespace {

// Fills a page for each name from the file at `path`; which pages found part of a tree unreadable.
std::vector<bool> fillPages(RepositoryTrees& trees, const std::vector<std::string>& names, const std::string& folder)
{
    std::vector<bool> badEntries;
    for (size_t i = 0; i < names.size(); ++i) {
        const RepositoryTrees::Filled filled = trees.setPage(static_cast<int>(i), names[i], folder, i == 0, false, false);
        FUZZ_CHECK(!filled.invalidFile, "a page of a readable file was listed from the stores");
        badEntries.push_back(filled.badEntry);
    }
    return badEntries;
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
    // What the reader keeps without reading it, and entries it stops at.
    add("<?xml version=\"1.0\"?>\r\n<database v=\"2\">\r\n<note a=\"1\">text<!-- c --></note>\r\n"
        "<repository database_name=\"D\" name=\"a\" flag=\"0\" color=\"red\" >\r\n"
        "<label>x</label>\r\n<repository name=\"b\" >\r\n</repository>\r\n<repository >\r\n</repository>\r\n"
        "</repository>\r\n<repository name=\"lost\" flag=\"0\" >\r\n</repository>\r\n"
        "<repository database_name=\"D\" name=\"s\" flag=\"7\" >\r\n</repository>\r\n</database>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    box.write("repository.xml", data, size);
    box.mkdir("db");
    const std::string folder = box.path("db");

    RepositoryTrees first;
    const RepositoryXml::Status status = first.load(box.path("repository.xml"));
    FUZZ_CHECK(status == RepositoryXml::Status::Ok || status == RepositoryXml::Status::Invalid,
               "a readable file loaded with an unexpected status");
    if (status != RepositoryXml::Status::Ok) {
        const RepositoryTrees::Filled filled = first.setPage(0, "Default DataBase", folder, false, false, false);
        FUZZ_CHECK(filled.invalidFile && first.tree(0, RepositoryKind::Version)->repositories().empty(),
                   "a file that failed to load gave a tree");
        // The unreadable file is kept byte for byte beside it, once, and the message names the copy.
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(box.work())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("repository.xml.bad-", 0) == 0)
                kept.push_back(name);
        }
        FUZZ_CHECK(kept.size() == 1, "an unreadable file was kept " + std::to_string(kept.size()) + " times");
        const std::string input(reinterpret_cast<const char*>(data), size);
        FUZZ_CHECK(box.read(kept[0]) == input && box.read("repository.xml") == input,
                   "the unreadable file or its copy changed");
        FUZZ_CHECK(first.invalidFileText() == std::string(RepositoryXml::kInvalidConfigText) +
                                                  "\nThe unreadable file is kept as " + box.path(kept[0]) + ".",
                   "the message does not name the copy: " + first.invalidFileText());
        RepositoryXml again;
        FUZZ_CHECK(again.load(box.path("repository.xml")) == RepositoryXml::Status::Invalid &&
                       again.keptAs() == box.path(kept[0]),
                   "a second start did not name the same copy");
        box.expectOnly({"repository.xml", kept[0], "db/"});
        return 0;
    }
    RepositoryXml names;
    names.load(box.path("repository.xml"));
    const std::vector<std::string> databases = names.databaseNames();
    const std::vector<bool> firstBad = fillPages(first, databases, folder);
    const std::vector<bool> all(databases.size(), true);

    // Written from the model into a fresh file, then read again.
    int error = 0;
    FUZZ_CHECK(first.write(box.path("again.xml"), all, &error) == RepositoryXml::Status::Ok,
               "the trees read from a file could not be written (error " + std::to_string(error) + ")");
    RepositoryTrees second;
    FUZZ_CHECK(second.load(box.path("again.xml")) == RepositoryXml::Status::Ok, "a written file does not load");
    FUZZ_CHECK(fillPages(second, databases, folder) == firstBad,
               "a part that could not be read became readable, or the other way round");
    for (size_t i = 0; i < databases.size(); ++i) {
        for (RepositoryKind kind : {RepositoryKind::Version, RepositoryKind::Baseline})
            FUZZ_CHECK(RepoNode::sameWithKept(second.tree(static_cast<int>(i), kind)->repositories(),
                                    first.tree(static_cast<int>(i), kind)->repositories()),
                       "the trees of \"" + databases[i] + "\" changed on the way through the file");
    }
    std::string text;
    FUZZ_CHECK(second.toText(all, text) == RepositoryXml::Status::Ok && text == box.read("again.xml"),
               "writing the trees read back does not give the same text");
    box.expectOnly({"repository.xml", "again.xml", "db/"});
    return 0;
}
