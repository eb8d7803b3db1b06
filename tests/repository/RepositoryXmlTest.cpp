// Tests of the repository.xml writer and reader.
#include "RepositoryXml.h"

#include "TempDir.h"

#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

RepoNode node(std::string name, std::vector<RepoNode> children = {})
{
    return RepoNode{std::move(name), std::move(children)};
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(dir);
    return names;
}

const std::vector<RepositoryXmlDatabase> kExample{
    {"Default DataBase", {node("default"), node("docs", {node("drafts")})}, {node("default")}}};

}  // namespace

TEST(RepositoryXmlWriter, WritesTheDocumentedExampleWithAUtf8Declaration)
{
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<database>\r\n"
        "<repository database_name=\"Default DataBase\" name=\"default\" flag=\"0\" >\r\n"
        "</repository>\r\n"
        "<repository database_name=\"Default DataBase\" name=\"docs\" flag=\"0\" >\r\n"
        "<repository name=\"drafts\" >\r\n"
        "</repository>\r\n"
        "</repository>\r\n"
        "<repository database_name=\"Default DataBase\" name=\"default\" flag=\"1\" >\r\n"
        "</repository>\r\n"
        "</database>";
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    int error = -1;
    ASSERT_EQ(RepositoryXml::write(path, kExample, &error), RepositoryXml::Status::Ok);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readFileBytes(path), expected);

    RepositoryXml xml;
    ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    EXPECT_EQ(xml.tree("Default DataBase", RepositoryKind::Version).repositories, kExample[0].version);
    EXPECT_EQ(xml.tree("Default DataBase", RepositoryKind::Baseline).repositories, kExample[0].baseline);
}

TEST(RepositoryXmlWriter, RoundTripsNestingAndAwkwardNames)
{
    const std::vector<RepositoryXmlDatabase> databases{
        {"Default DataBase",
         {node("a&b", {node("<lt>", {node("\"quoted\" 'single'", {node("deep")})})}), node("Repository"),
          node("caf\xc3\xa9 \xe6\x96\x87\xe6\xa1\xa3")},
         {node("tab\there")}},
        {"Other & <Co>", {node("x", {node("y"), node("z")})}, {}},
        {"Line\nbreak db", {}, {node("b1", {node("b2")})}},
    };
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_EQ(RepositoryXml::write(path, databases), RepositoryXml::Status::Ok);
    RepositoryXml xml;
    ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    for (const RepositoryXmlDatabase& db : databases) {
        const RepositoryXml::Tree version = xml.tree(db.name, RepositoryKind::Version);
        const RepositoryXml::Tree baseline = xml.tree(db.name, RepositoryKind::Baseline);
        EXPECT_EQ(version.status, RepositoryXml::Status::Ok);
        EXPECT_EQ(version.repositories, db.version) << db.name;
        EXPECT_EQ(baseline.repositories, db.baseline) << db.name;
    }
    // Writing what was read gives the same bytes: nothing drifts from run to run.
    std::vector<RepositoryXmlDatabase> again;
    for (const RepositoryXmlDatabase& db : databases)
        again.push_back({db.name, xml.tree(db.name, RepositoryKind::Version).repositories,
                         xml.tree(db.name, RepositoryKind::Baseline).repositories});
    std::string first, second;
    ASSERT_EQ(RepositoryXml::toText(databases, first), RepositoryXml::Status::Ok);
    ASSERT_EQ(RepositoryXml::toText(again, second), RepositoryXml::Status::Ok);
    EXPECT_EQ(first, second);
}

TEST(RepositoryXmlWriter, DatabasesSharingANameAreWrittenOnceAndDoNotGrow)
{
    const std::vector<RepositoryXmlDatabase> pages{
        {"Shared", {node("a"), node("b", {node("c")})}, {}},
        {"Shared", {node("c"), node("d")}, {node("l")}},
    };
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_EQ(RepositoryXml::write(path, pages), RepositoryXml::Status::Ok);
    RepositoryXml xml;
    ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    const std::vector<RepoNode> merged{node("a"), node("b", {node("c")}), node("d")};
    EXPECT_EQ(xml.tree("Shared", RepositoryKind::Version).repositories, merged);
    EXPECT_EQ(xml.tree("Shared", RepositoryKind::Baseline).repositories, std::vector<RepoNode>{node("l")});

    // At the next run both pages read the same trees; writing them must not double them.
    const std::string firstRun = readFileBytes(path);
    std::vector<RepositoryXmlDatabase> nextRun(2, {"Shared", merged, {node("l")}});
    ASSERT_EQ(RepositoryXml::write(path, nextRun), RepositoryXml::Status::Ok);
    EXPECT_EQ(readFileBytes(path), firstRun);
}

TEST(RepositoryXmlWriter, LongDatabaseNameFindsItsElementsAgain)
{
    const std::string longName(150, 'n');
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_EQ(RepositoryXml::write(path, {{longName, {node("r")}, {}}}), RepositoryXml::Status::Ok);
    RepositoryXml xml;
    ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    EXPECT_EQ(xml.tree(longName, RepositoryKind::Version).repositories, std::vector<RepoNode>{node("r")});
}

TEST(RepositoryXmlWriter, RefusesADatabaseNameXmlCannotCarryAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, "old content"));
    for (const std::string& bad : {std::string("bell\x07"), std::string("broken \xc3"), std::string("\xff\xfe")}) {
        EXPECT_FALSE(RepositoryXml::canCarry(bad));
        EXPECT_EQ(RepositoryXml::write(path, {{bad, {node("ok")}, {}}}), RepositoryXml::Status::BadName);
    }
    EXPECT_EQ(readFileBytes(path), "old content");
    EXPECT_EQ(folderEntries(dir.path()).size(), 1u);
}

// Store files copied from another system may carry names that are not UTF-8: the document
// leaves them out, keeps everything else, and the folder gives them back when it is read.
TEST(RepositoryXmlWriter, LeavesOutRepositoriesItCannotNameAndTheFolderGivesThemBack)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    const std::string latin1 = "caf\xe9";
    for (const std::string& bad : {std::string("bell\x07"), std::string("broken \xc3"), latin1}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(RepositoryXml::canCarry(bad));
        const std::vector<RepoNode> written{node("a", {node(bad, {node("kept", {node("deep")})}), node("b")}),
                                            node(bad)};
        ASSERT_EQ(RepositoryXml::write(path, {{"Default DataBase", written, {node(bad)}}}), RepositoryXml::Status::Ok);
        RepositoryXml xml;
        ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
        // Its children take its place.
        EXPECT_EQ(xml.tree("Default DataBase", RepositoryKind::Version).repositories,
                  (std::vector<RepoNode>{node("a", {node("kept", {node("deep")}), node("b")})}));
        EXPECT_TRUE(xml.tree("Default DataBase", RepositoryKind::Baseline).repositories.empty());
    }

    const std::string db = dir.file("db");
    std::filesystem::create_directories(db + "/baseline");
    for (const std::string& file : {latin1 + ".cag", std::string("a.cag"), std::string("zz\xff.cag"),
                                    "baseline/" + latin1 + ".cag"})
        ASSERT_TRUE(writeFileBytes(db + "/" + file, ""));
    std::vector<RepoNode> version{node("a")};
    RepositoryXml::addUncarriedStores(version, db, RepositoryKind::Version);
    EXPECT_EQ(version, (std::vector<RepoNode>{node("a"), node(latin1), node("zz\xff")}));
    // Held already (nested or not): not added twice.
    RepositoryXml::addUncarriedStores(version, db, RepositoryKind::Version);
    EXPECT_EQ(version.size(), 3u);
    std::vector<RepoNode> baseline{node("x", {node(latin1)})};
    RepositoryXml::addUncarriedStores(baseline, db, RepositoryKind::Baseline);
    EXPECT_EQ(baseline, std::vector<RepoNode>{node("x", {node(latin1)})});
}

TEST(RepositoryXmlWriter, ReplacesTheFileWithoutLeavingWorkFiles)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, std::string(5000, 'x')));
    ASSERT_EQ(RepositoryXml::write(path, kExample), RepositoryXml::Status::Ok);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"repository.xml"});
    std::string text;
    RepositoryXml::toText(kExample, text);
    EXPECT_EQ(readFileBytes(path), text);

    int error = 0;
    EXPECT_EQ(RepositoryXml::write(dir.file("no/such/folder.xml"), kExample, &error),
              RepositoryXml::Status::WriteFailed);
    EXPECT_EQ(error, ENOENT);
}

// A start removes the work files that killed writes left, by the names only the writer makes (of
// a process that is gone, or of an earlier process with this one's number), and no file of the
// user's beside the file, whatever it is named.
TEST(RepositoryXmlReaderFile, LoadRemovesWorkFilesThatAKilledWriteLeftAndNothingElse)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_EQ(RepositoryXml::write(path, kExample), RepositoryXml::Status::Ok);
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string work = ".repository.xml.tessaly-";
    const std::string goneWork = work + std::to_string(gone);
    for (const std::string& name : {goneWork + "-a1B2c3", work + std::to_string(getpid()) + "-ZZZZZZ"})
        ASSERT_TRUE(writeFileBytes(dir.file(name), "<database"));
    std::vector<std::string> kept = {"repository.xml.backup", "repository.xml.before", "repository.xml.201912",
                                     "repository.xml.a1B2c3", "repository.xml.bak", "repository.xml.a1B2c3d",
                                     "other.xml.a1B2c3", goneWork + "-a1B2c3d", goneWork + "-a1B2c", work + "x-a1B2c3",
                                     work + "-a1B2c3", goneWork + "-a1B2c!", goneWork.substr(1) + "-a1B2c3",
                                     ".other.xml.tessaly-" + std::to_string(gone) + "-a1B2c3"};
    for (const std::string& name : kept)
        ASSERT_TRUE(writeFileBytes(dir.file(name), "kept"));

    RepositoryXml xml;
    EXPECT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    std::vector<std::string> left = folderEntries(dir.path());
    std::sort(left.begin(), left.end());
    kept.push_back("repository.xml");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    for (const std::string& name : kept) {
        if (name != "repository.xml") {
            EXPECT_EQ(readFileBytes(dir.file(name)), "kept") << name;
        }
    }
}

struct ReaderCase {
    const char* label;
    std::string content;   // written to the file
    RepositoryXml::Status load;
    RepositoryXml::Status tree;                // of "D", Version
    std::vector<std::string> topLevel;         // names read for "D", Version
};

// Cases print as their label, so test names stay readable and stable.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.label; }

class RepositoryXmlReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(RepositoryXmlReader, GivesTheStatusAndItemsOfTheTable)
{
    const ReaderCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, c.content));
    RepositoryXml xml;
    ASSERT_EQ(xml.load(path), c.load);
    const RepositoryXml::Tree tree = xml.tree("D", RepositoryKind::Version);
    EXPECT_EQ(tree.status, c.tree);
    std::vector<std::string> names;
    for (const RepoNode& n : tree.repositories)
        names.push_back(n.name);
    EXPECT_EQ(names, c.topLevel);
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<database>\r\n";
std::string top(const std::string& attrs, const std::string& inner = "")
{
    return "<repository " + attrs + " >\r\n" + inner + "</repository>\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepositoryXmlReader,
    ::testing::Values(
        ReaderCase{"Empty", "", RepositoryXml::Status::Invalid, RepositoryXml::Status::Invalid, {}},
        ReaderCase{"NotWellFormed", kHead + top("database_name=\"D\" name=\"a\" flag=\"0\""),
                   RepositoryXml::Status::Invalid, RepositoryXml::Status::Invalid, {}},
        ReaderCase{"OtherRoot", "<config>" + top("database_name=\"D\" name=\"a\" flag=\"0\"") + "</config>",
                   RepositoryXml::Status::Invalid, RepositoryXml::Status::Invalid, {}},
        ReaderCase{"UnescapedAmpersandOfOldFiles",
                   kHead + top("database_name=\"D\" name=\"a&b\" flag=\"0\"") + "</database>",
                   RepositoryXml::Status::Invalid, RepositoryXml::Status::Invalid, {}},
        ReaderCase{"NoRepositories", kHead + "</database>", RepositoryXml::Status::Ok, RepositoryXml::Status::Ok, {}},
        ReaderCase{"OldLatin1Declaration",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database>\r\n" +
                       top("database_name=\"D\" name=\"caf\xe9\" flag=\"0\"") + "</database>",
                   RepositoryXml::Status::Ok, RepositoryXml::Status::Ok, {"caf\xc3\xa9"}},
        ReaderCase{"OtherDatabasesAndKindsIgnored",
                   kHead + top("database_name=\"E\" name=\"e\" flag=\"0\"") +
                       top("database_name=\"D\" name=\"b\" flag=\"1\"") + top("database_name=\"D\" name=\"a\" flag=\"0\"") +
                       top("database_name=\"d\" name=\"lower\" flag=\"0\"") + "</database>",
                   RepositoryXml::Status::Ok, RepositoryXml::Status::Ok, {"a"}},
        ReaderCase{"MissingDatabaseNameStopsTheFile",
                   kHead + top("database_name=\"D\" name=\"a\" flag=\"0\"") + top("name=\"x\" flag=\"0\"") +
                       top("database_name=\"D\" name=\"b\" flag=\"0\"") + "</database>",
                   RepositoryXml::Status::Ok, RepositoryXml::Status::BadEntry, {"a"}},
        ReaderCase{"FlagNotANumber",
                   kHead + top("database_name=\"D\" name=\"a\" flag=\"0\"") + top("database_name=\"D\" name=\"x\" flag=\"z\"") +
                       top("database_name=\"D\" name=\"b\" flag=\"0\"") + "</database>",
                   RepositoryXml::Status::Ok, RepositoryXml::Status::BadEntry, {"a"}},
        ReaderCase{"MissingFlagOfAnotherDatabaseIsNotRead",
                   kHead + top("database_name=\"E\" name=\"x\"") + top("database_name=\"D\" name=\"a\" flag=\"0\"") +
                       "</database>",
                   RepositoryXml::Status::Ok, RepositoryXml::Status::Ok, {"a"}},
        ReaderCase{"MissingName",
                   kHead + top("database_name=\"D\" flag=\"0\"") + top("database_name=\"D\" name=\"b\" flag=\"0\"") +
                       "</database>",
                   RepositoryXml::Status::Ok, RepositoryXml::Status::BadEntry, {}},
        ReaderCase{"NestedWithoutNameKeepsTheOuterLevels",
                   kHead +
                       top("database_name=\"D\" name=\"a\" flag=\"0\"",
                           "<repository name=\"n1\" >\r\n</repository>\r\n<repository >\r\n</repository>\r\n"
                           "<repository name=\"n3\" >\r\n</repository>\r\n") +
                       top("database_name=\"D\" name=\"b\" flag=\"0\"") + "</database>",
                   RepositoryXml::Status::Ok, RepositoryXml::Status::BadEntry, {"a", "b"}}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.label); });

TEST(RepositoryXmlReaderFile, MissingFileIsReportedApartFromABrokenOne)
{
    TempDir dir;
    RepositoryXml xml;
    EXPECT_EQ(xml.load(dir.file("repository.xml")), RepositoryXml::Status::Missing);
    EXPECT_EQ(xml.tree("D", RepositoryKind::Version).status, RepositoryXml::Status::Missing);
    EXPECT_TRUE(xml.tree("D", RepositoryKind::Version).repositories.empty());
}

// The names in `folder` of the copies that keep an unreadable repository.xml, in name order.
static std::vector<std::string> keptCopies(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : folderEntries(folder)) {
        if (name.rfind("repository.xml.bad-", 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "repository.xml.bad-YYYYMMDD-HHMMSS", with "-<n>" when that name was taken.
static bool isKeptName(const std::string& name)
{
    const std::string prefix = "repository.xml.bad-";
    if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 15)
        return false;
    const std::string stamp = name.substr(prefix.size(), 15);
    const std::string rest = name.substr(prefix.size() + 15);
    for (size_t i = 0; i < stamp.size(); ++i) {
        if (i == 8 ? stamp[i] != '-' : !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return false;
    }
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
}

TEST(RepositoryXmlReaderFile, AnUnreadableFileIsKeptAsideByteForByteOnceAndTheMessageNamesTheCopy)
{
    const std::string good = kHead + top("database_name=\"D\" name=\"a\" flag=\"0\"",
                                         "<repository name=\"inner\" >\r\n</repository>\r\n") + "</database>";
    std::string strayByte = good;
    strayByte.insert(strayByte.find("<repository name"), 1, '\x01');
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"stray byte", strayByte},
        {"cut off", good.substr(0, good.size() - 20)},
        {"cut off inside a character", "<database><repository database_name=\"\xc3"},
        {"other root", "<config/>"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.file("repository.xml");
        ASSERT_TRUE(writeFileBytes(path, c.bytes));
        RepositoryXml xml;
        ASSERT_EQ(xml.load(path), RepositoryXml::Status::Invalid);
        std::vector<std::string> kept = keptCopies(dir.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(isKeptName(kept[0])) << kept[0];
        EXPECT_EQ(xml.keptAs(), dir.file(kept[0]));
        EXPECT_EQ(readFileBytes(xml.keptAs()), c.bytes);
        EXPECT_EQ(readFileBytes(path), c.bytes);
        EXPECT_TRUE(xml.notKeptReason().empty());
        EXPECT_EQ(xml.mayWrite(path), RepositoryXml::Status::Ok);
        EXPECT_EQ(xml.invalidText(), "invalid config file!\nThe unreadable file is kept as " + xml.keptAs() + ".");

        // A later start that finds the same bytes (the program was killed before it wrote the
        // file) names the copy it has instead of making another.
        RepositoryXml again;
        ASSERT_EQ(again.load(path), RepositoryXml::Status::Invalid);
        EXPECT_EQ(again.keptAs(), xml.keptAs());
        EXPECT_EQ(keptCopies(dir.path()), kept);

        // Other unreadable bytes get a copy of their own, under a new name even in the same second.
        ASSERT_TRUE(writeFileBytes(path, c.bytes + "<"));
        ASSERT_EQ(again.load(path), RepositoryXml::Status::Invalid);
        kept = keptCopies(dir.path());
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_NE(again.keptAs(), xml.keptAs());
        EXPECT_TRUE(isKeptName(again.keptAs().substr(dir.path().size() + 1))) << again.keptAs();
        EXPECT_EQ(readFileBytes(again.keptAs()), c.bytes + "<");
        EXPECT_EQ(readFileBytes(xml.keptAs()), c.bytes);

        // The copies are no work files of a write: the next load leaves them.
        ASSERT_EQ(RepositoryXml::write(path, kExample), RepositoryXml::Status::Ok);
        ASSERT_EQ(again.load(path), RepositoryXml::Status::Ok);
        EXPECT_TRUE(again.keptAs().empty());
        EXPECT_EQ(keptCopies(dir.path()), kept);
    }
}

TEST(RepositoryXmlReaderFile, AMissingOrReadableFileIsNotCopied)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    RepositoryXml xml;
    // The first start: no file, nothing damaged.
    ASSERT_EQ(xml.load(path), RepositoryXml::Status::Missing);
    EXPECT_TRUE(xml.keptAs().empty());
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{});
    // A readable file, and one with an entry that cannot be read: what is not read is written back.
    for (const std::string& text :
         {kHead + top("database_name=\"D\" name=\"a\" flag=\"0\"") + "</database>",
          kHead + top("name=\"lost\" flag=\"0\"") + "</database>"}) {
        ASSERT_TRUE(writeFileBytes(path, text));
        ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
        EXPECT_TRUE(xml.keptAs().empty());
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"repository.xml"});
    }
}

TEST(RepositoryXmlReaderFile, NestedElementWithoutNameDropsOnlyItsLaterSiblings)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, kHead +
                                         top("database_name=\"D\" name=\"a\" flag=\"0\"",
                                             "<repository name=\"n1\" >\r\n<repository name=\"n1a\" >\r\n</repository>\r\n"
                                             "</repository>\r\n<repository >\r\n</repository>\r\n"
                                             "<repository name=\"n3\" >\r\n</repository>\r\n") +
                                         "</database>"));
    RepositoryXml xml;
    ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    const std::vector<RepoNode> expected{node("a", {node("n1", {node("n1a")})})};
    EXPECT_EQ(xml.tree("D", RepositoryKind::Version).repositories, expected);
}

TEST(RepositoryXmlReaderFile, ExcessiveNestingIsABadEntryNotACrash)
{
    std::string inner;
    for (int i = 0; i < 5000; ++i)
        inner += "<repository name=\"n\" >";
    for (int i = 0; i < 5000; ++i)
        inner += "</repository>";
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, kHead + top("database_name=\"D\" name=\"a\" flag=\"0\"", inner) + "</database>"));
    RepositoryXml xml;
    ASSERT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    const RepositoryXml::Tree tree = xml.tree("D", RepositoryKind::Version);
    EXPECT_EQ(tree.status, RepositoryXml::Status::BadEntry);
    ASSERT_EQ(tree.repositories.size(), 1u);
}

TEST(RepositoryXmlStores, ListsDefaultFirstThenTheStoresOfTheFolder)
{
    TempDir dir;
    mkdir(dir.file("baseline").c_str(), 0755);
    for (const char* f : {"b.cag", "a.cag", "default.cag", "notes.txt", "baseline/l.cag", "baseline/default.cag"})
        ASSERT_TRUE(writeFileBytes(dir.file(f), ""));
    std::vector<std::string> names;
    for (const RepoNode& n : RepositoryXml::fromStores(dir.path(), RepositoryKind::Version, true))
        names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"default", "a", "b"}));
    names.clear();
    for (const RepoNode& n : RepositoryXml::fromStores(dir.path(), RepositoryKind::Baseline, false))
        names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"default", "l"}));
}
