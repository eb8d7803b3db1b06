// Tests of the repository tree model and of repository.xml read into it and written from it.
#include "RepositoryTree.h"
#include "RepositoryTrees.h"

#include "ChildCheck.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Id = RepositoryTree::Id;

RepoNode node(std::string name, std::vector<RepoNode> children = {})
{
    return RepoNode{std::move(name), std::move(children)};
}

// The changes a tree reports, as text, in order.
class RecordingObserver : public RepositoryTree::Observer {
public:
    explicit RecordingObserver(const RepositoryTree& tree) : m_tree(tree) {}
    std::vector<std::string> events;

    void treeReset() override { events.push_back("reset"); }
    void repositoryAdded(Id id) override
    {
        events.push_back("added " + m_tree.name(id) + " below " + nameOrRoot(m_tree.parent(id)));
    }
    void repositoryRenamed(Id id) override { events.push_back("renamed " + m_tree.name(id)); }
    void repositoryRemoved(Id id, Id parent, std::size_t index) override
    {
        events.push_back("removed " + std::to_string(id) + " from " + nameOrRoot(parent) + " at " +
                         std::to_string(index) + (m_tree.contains(id) ? " still held" : ""));
    }

private:
    std::string nameOrRoot(Id id) const { return id == RepositoryTree::kRoot ? "root" : m_tree.name(id); }
    const RepositoryTree& m_tree;
};

Id find(const RepositoryTree& tree, const std::string& name, Id below = RepositoryTree::kRoot)
{
    for (const Id id : tree.children(below)) {
        if (tree.name(id) == name)
            return id;
        if (const Id inner = find(tree, name, id))
            return inner;
    }
    return RepositoryTree::kRoot;
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<database>\r\n";
const std::string kTail = "</database>";

std::string top(const std::string& db, const std::string& name, int flag, const std::string& inner = "",
                const std::string& extra = "")
{
    return "<repository database_name=\"" + db + "\" name=\"" + name + "\" flag=\"" + std::to_string(flag) + "\"" +
           extra + " >\r\n" + inner + "</repository>\r\n";
}

std::string nested(const std::string& name, const std::string& inner = "", const std::string& extra = "")
{
    return "<repository name=\"" + name + "\"" + extra + " >\r\n" + inner + "</repository>\r\n";
}

}  // namespace

TEST(RepositoryTreeModel, ChangesKeepIdsOrderAndNestingAndAreReportedAfterTheyAreMade)
{
    RepositoryTree tree;
    RecordingObserver seen(tree);
    tree.addObserver(&seen);
    const std::vector<RepoNode> nodes{node("a", {node("b", {node("c")}), node("b2")}), node("d")};
    tree.assign(nodes);
    EXPECT_EQ(tree.repositories(), nodes);
    const Id a = find(tree, "a"), b = find(tree, "b"), c = find(tree, "c"), d = find(tree, "d");
    EXPECT_EQ(tree.parent(c), b);
    EXPECT_EQ(tree.parent(a), RepositoryTree::kRoot);

    // Added repositories go last below their parent; an unknown parent means the root. A second
    // observer hears only what happens while it is added.
    RecordingObserver second(tree);
    tree.addObserver(&second);
    const Id e = tree.add(d, "e");
    tree.removeObserver(&second);
    const Id f = tree.add(9999, "f");
    EXPECT_EQ(second.events, std::vector<std::string>{"added e below d"});
    EXPECT_EQ(tree.parent(e), d);
    EXPECT_EQ(tree.children(RepositoryTree::kRoot), (std::vector<Id>{a, d, f}));

    // Removing lifts the children into the removed one's place; the other ids stay.
    ASSERT_TRUE(tree.remove(a));
    EXPECT_EQ(tree.children(RepositoryTree::kRoot), (std::vector<Id>{b, find(tree, "b2"), d, f}));
    EXPECT_EQ(tree.parent(b), RepositoryTree::kRoot);
    EXPECT_EQ(tree.children(b), std::vector<Id>{c});
    ASSERT_TRUE(tree.rename(c, "c renamed"));
    EXPECT_EQ(tree.repositories(), (std::vector<RepoNode>{node("b", {node("c renamed")}), node("b2"),
                                                          node("d", {node("e")}), node("f")}));

    // The root and ids the tree does not hold are refused and nothing is reported.
    EXPECT_FALSE(tree.remove(RepositoryTree::kRoot));
    EXPECT_FALSE(tree.rename(RepositoryTree::kRoot, "x"));
    EXPECT_FALSE(tree.remove(a));
    EXPECT_FALSE(tree.rename(a, "x"));
    EXPECT_EQ(tree.name(a), "");
    EXPECT_TRUE(tree.children(a).empty());
    // A new repository never takes an id given before.
    EXPECT_GT(tree.add(RepositoryTree::kRoot, "g"), f);

    EXPECT_EQ(seen.events, (std::vector<std::string>{"reset", "added e below d", "added f below root",
                                                     "removed " + std::to_string(a) + " from root at 0",
                                                     "renamed c renamed", "added g below root"}));
}

TEST(RepositoryTreeModel, KeptContentStaysWithItsRepositoryThroughRenameAndTheRemovalOfItsParent)
{
    RepoNode child = node("child");
    child.kept.attributes = {{"color", "red"}};
    RepoNode parent = node("parent", {child});
    parent.kept.content = {XmlNode{XmlNode::Kind::Comment, "", " note ", {}, {}}};
    RepositoryTree tree;
    tree.assign({parent});
    ASSERT_TRUE(RepoNode::sameWithKept(tree.repositories(), {parent}));

    ASSERT_TRUE(tree.rename(find(tree, "child"), "renamed"));
    ASSERT_TRUE(tree.remove(find(tree, "parent")));
    RepoNode expected = child;
    expected.name = "renamed";
    EXPECT_TRUE(RepoNode::sameWithKept(tree.repositories(), {expected}));
}

// A file as the program finds it, the pages it has, and what it writes at once from the trees read.
struct FileCase {
    const char* label;
    std::string file;
    std::vector<std::string> pages;          // database names, page 0 first
    std::vector<bool> written;               // the pages written; every one when empty
    std::string saved;                       // what is written; empty: the file itself, byte for byte
    std::vector<std::string> topLevel;       // the top-level Version repositories of page 0
    bool badEntry = false;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

class RepositoryXmlFiles : public ::testing::TestWithParam<FileCase> {
protected:
    // The pages as the program fills them from `path`, and the text it writes from them.
    static std::string fillAndWrite(const FileCase& c, const std::string& path, const std::string& folder,
                                    RepositoryTrees& trees, bool& badEntry)
    {
        EXPECT_EQ(trees.load(path), RepositoryXml::Status::Ok);
        badEntry = false;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const RepositoryTrees::Filled filled =
                trees.setPage(static_cast<int>(i), c.pages[i], folder, i == 0, false, false);
            EXPECT_FALSE(filled.invalidFile);
            badEntry = badEntry || filled.badEntry;
        }
        const std::vector<bool> written = c.written.empty() ? std::vector<bool>(c.pages.size(), true) : c.written;
        std::string text;
        EXPECT_EQ(trees.toText(written, text), RepositoryXml::Status::Ok);
        return text;
    }
};

TEST_P(RepositoryXmlFiles, AreWrittenBackWithEverythingTheyHeldAndStayThatWay)
{
    const FileCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, c.file));

    RepositoryTrees first;
    bool badEntry = false;
    const std::string saved = fillAndWrite(c, path, dir.path(), first, badEntry);
    EXPECT_EQ(saved, c.saved.empty() ? c.file : c.saved);
    EXPECT_EQ(badEntry, c.badEntry);
    std::vector<std::string> names;
    for (const RepoNode& n : first.tree(0, RepositoryKind::Version)->repositories())
        names.push_back(n.name);
    EXPECT_EQ(names, c.topLevel);

    // Read again, the written file gives the same trees with the same kept content, and the same
    // bytes when it is written once more: nothing drifts or grows from run to run.
    ASSERT_TRUE(writeFileBytes(path, saved));
    RepositoryTrees second;
    bool badAgain = false;
    EXPECT_EQ(fillAndWrite(c, path, dir.path(), second, badAgain), saved);
    EXPECT_EQ(badAgain, c.badEntry);
    for (int page = 0; page < first.pageCount(); ++page) {
        if (!c.written.empty() && !c.written[static_cast<size_t>(page)])
            continue;
        for (RepositoryKind kind : {RepositoryKind::Version, RepositoryKind::Baseline})
            EXPECT_TRUE(RepoNode::sameWithKept(second.tree(page, kind)->repositories(), first.tree(page, kind)->repositories()))
                << page;
    }
}

// n1 holding n2 holding ... n<depth>, as nested() lays them out.
std::string deepChain(int depth)
{
    std::string starts, ends;
    for (int i = 1; i <= depth; ++i) {
        starts += "<repository name=\"n" + std::to_string(i) + "\" >\r\n";
        ends += "</repository>\r\n";
    }
    return starts + ends;
}

INSTANTIATE_TEST_SUITE_P(
    Tricky, RepositoryXmlFiles,
    ::testing::Values(
        FileCase{"TheDocumentedExample",
                 kHead + top("Default DataBase", "default", 0) + top("Default DataBase", "docs", 0, nested("drafts")) +
                     top("Default DataBase", "default", 1) + kTail,
                 {"Default DataBase"}, {}, "", {"default", "docs"}},
        FileCase{"EmptyTrees", kHead + kTail, {"Default DataBase", "Other"}, {}, "", {}},
        FileCase{"RootWithoutContent", "<database/>", {"D"}, {}, kHead + kTail, {}},
        FileCase{"NestingDeeperThanTheTreesAreRead", kHead + top("D", "a", 0, deepChain(300)) + kTail, {"D"}, {}, "",
                 {"a"}, true},
        FileCase{"UnknownAttributesStayOnTheirRepository",
                 kHead + top("D", "a", 0, nested("b", "", " note=\"x &amp; y\" order=\"2\""), " color=\"red\"") + kTail,
                 {"D"}, {}, "", {"a"}},
        FileCase{"UnknownElementsTextsAndCommentsFollowTheRepositories",
                 kHead + "<note id=\"1\" >\r\nhello &lt;world&gt;\r\n</note>\r\n<!-- top -->\r\n" +
                     top("D", "a", 0,
                         "<label >\r\nx\r\n</label>\r\n" + nested("b") + "free text\r\n<!--inner-->\r\n" + nested("c")) +
                     kTail,
                 {"D"}, {},
                 kHead +
                     top("D", "a", 0,
                         nested("b") + nested("c") + "<label >\r\nx\r\n</label>\r\nfree text\r\n<!--inner-->\r\n") +
                     "<note id=\"1\" >\r\nhello &lt;world&gt;\r\n</note>\r\n<!-- top -->\r\n" + kTail,
                 {"a"}},
        FileCase{"BlanksAroundATextAreLayout",
                 kHead + top("D", "a", 0, "  two\r\n lines  \r\n") + kTail, {"D"}, {},
                 kHead + top("D", "a", 0, "two&#10; lines\r\n") + kTail, {"a"}},
        FileCase{"TextsThatMeetOnceTheRepositoriesAreTakenOutBecomeOne",
                 kHead + top("D", "a", 0, "x\r\n" + nested("b") + "y\r\n") + "(\r\n" + top("D", "c", 0) + "R\r\n" + kTail,
                 {"D"}, {}, kHead + top("D", "a", 0, nested("b") + "x&#10;y\r\n") + top("D", "c", 0) + "(&#10;R\r\n" + kTail,
                 {"a", "c"}},
        FileCase{"NonAsciiNames",
                 kHead + top("Ünïcode — база", "文書", 0, nested("café")) + top("Ünïcode — база", "默认", 1) + kTail,
                 {"Ünïcode — база"}, {}, "", {"文書"}},
        FileCase{"Latin1FileIsWrittenAsUtf8",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database>\r\n" +
                     top("D", "caf\xe9", 0, "", " memo=\"\xe0 faire\"") + kTail,
                 {"D"}, {}, kHead + top("D", "caf\xc3\xa9", 0, "", " memo=\"\xc3\xa0 faire\"") + kTail,
                 {"caf\xc3\xa9"}},
        FileCase{"MarkupCharactersInNames",
                 kHead + top("A &amp; &lt;B&gt;", "&quot;q&quot; &apos;s&apos;&#9;t", 0) + kTail, {"A & <B>"}, {}, "",
                 {"\"q\" 's'\tt"}},
        FileCase{"LongRepositoryNameIsKeptWhole", kHead + top("D", std::string(150, 'r'), 0) + kTail, {"D"}, {}, "",
                 {std::string(150, 'r')}},
        FileCase{"DatabaseWithoutAPageIsKept",
                 kHead + top("Gone", "g1", 0) + top("D", "a", 0) + top("Gone", "g2", 1) + kTail, {"D"}, {},
                 kHead + top("D", "a", 0) + top("Gone", "g1", 0) + top("Gone", "g2", 1) + kTail, {"a"}},
        FileCase{"RemovedDatabaseIsLeftOut",
                 kHead + top("D", "a", 0) + top("Removed", "r", 0) + top("Removed", "s", 1) + kTail,
                 {"D", "Removed"}, {true, false}, kHead + top("D", "a", 0) + kTail, {"a"}},
        FileCase{"EntriesAfterOneWithoutADatabaseAreKept",
                 kHead + top("D", "a", 0) + nested("lost", "", " flag=\"0\"") + top("D", "b", 0) + kTail, {"D"}, {},
                 "", {"a"}, true},
        FileCase{"EntryWithoutANumberAsFlagStopsOnlyItsDatabase",
                 kHead + top("D", "a", 0) + "<repository database_name=\"D\" name=\"x\" flag=\"z\" >\r\n</repository>\r\n" +
                     top("E", "e", 0) + top("D", "b", 1) + kTail,
                 {"D", "E"}, {},
                 kHead + top("D", "a", 0) + top("E", "e", 0) +
                     "<repository database_name=\"D\" name=\"x\" flag=\"z\" >\r\n</repository>\r\n" + top("D", "b", 1) +
                     kTail,
                 {"a"}, true},
        FileCase{"FlagOfNoKindIsKept", kHead + top("D", "seven", 7) + top("D", "a", 0) + kTail, {"D"}, {},
                 kHead + top("D", "a", 0) + top("D", "seven", 7) + kTail, {"a"}},
        FileCase{"NestedWithoutNameKeepsItAndItsLaterSiblings",
                 kHead + top("D", "a", 0, nested("n1") + "<repository >\r\n</repository>\r\n" + nested("n3")) + kTail,
                 {"D"}, {}, "", {"a"}, true},
        FileCase{"AttributesOfTheRootAreKept",
                 "<?xml version=\"1.0\"?><database version=\"2\">" + top("D", "a", 0) + "</database>", {"D"}, {},
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<database version=\"2\" >\r\n" + top("D", "a", 0) + kTail,
                 {"a"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.label); });

TEST(RepositoryXmlFile, TheTreesReadStopWhereTheyAlwaysDidAndTheRestIsKeptBeneath)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, kHead + top("D", "a", 0, deepChain(300)) + kTail));
    RepositoryTrees trees;
    ASSERT_EQ(trees.load(path), RepositoryXml::Status::Ok);
    EXPECT_TRUE(trees.setPage(0, "D", dir.path(), true, false, false).badEntry);
    // The top-level repository is level 1; nested ones are read to the limit, and what lies below
    // is kept on the last one read.
    int levels = 0;
    const std::vector<RepoNode>* at = nullptr;
    const std::vector<RepoNode> read = trees.tree(0, RepositoryKind::Version)->repositories();
    const RepoNode* deepest = nullptr;
    for (at = &read; !at->empty(); at = &at->front().children) {
        deepest = &at->front();
        ++levels;
    }
    EXPECT_EQ(levels, RepositoryXml::kMaxDepth);
    ASSERT_NE(deepest, nullptr);
    ASSERT_EQ(deepest->kept.content.size(), 1u);
    EXPECT_EQ(deepest->kept.content[0].attributes, (std::vector<XmlAttribute>{{"name", "n256"}}));

    // A file nested deeper than any the program reads is not read at all.
    ASSERT_TRUE(writeFileBytes(path, kHead + top("D", "a", 0, deepChain(RepositoryXml::kMaxDocumentDepth)) + kTail));
    EXPECT_EQ(trees.load(path), RepositoryXml::Status::Invalid);
}

TEST(RepositoryXmlFile, WhatTheCommandsChangeIsWrittenAndTheKeptContentFollowsItsRepository)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    ASSERT_TRUE(writeFileBytes(path, kHead +
                                         top("D", "docs", 0, nested("drafts", "<x >\r\n</x>\r\n", " color=\"red\""),
                                             " owner=\"ann\"") +
                                         top("D", "plan", 1) + kTail));
    RepositoryTrees trees;
    ASSERT_EQ(trees.load(path), RepositoryXml::Status::Ok);
    trees.setPage(0, "D", dir.path(), true, false, false);
    RepositoryTree& version = *trees.tree(0, RepositoryKind::Version);
    RepositoryTree& baseline = *trees.tree(0, RepositoryKind::Baseline);

    const Id docs = find(version, "docs");
    version.add(docs, "new");
    ASSERT_TRUE(version.rename(docs, "manual"));
    baseline.add(RepositoryTree::kRoot, "release");
    std::string text;
    ASSERT_EQ(trees.toText({true}, text), RepositoryXml::Status::Ok);
    EXPECT_EQ(text, kHead +
                        top("D", "manual", 0,
                            nested("drafts", "<x >\r\n</x>\r\n", " color=\"red\"") + nested("new"), " owner=\"ann\"") +
                        top("D", "plan", 1) + top("D", "release", 1) + kTail);

    // A removed repository takes what was kept on it along; its children keep theirs.
    ASSERT_TRUE(version.remove(docs));
    ASSERT_EQ(trees.toText({true}, text), RepositoryXml::Status::Ok);
    EXPECT_EQ(text, kHead + top("D", "drafts", 0, "<x >\r\n</x>\r\n", " color=\"red\"") + top("D", "new", 0) +
                        top("D", "plan", 1) + top("D", "release", 1) + kTail);

    // The file on disk is that text.
    int error = -1;
    ASSERT_EQ(trees.write(path, {true}, &error), RepositoryXml::Status::Ok);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readFileBytes(path), text);
}

TEST(RepositoryXmlFile, PagesListTheirStoresWhenTheFileIsMissingOrBrokenAndSayWhichItWas)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    for (const char* f : {"b.cag", "a.cag"})
        ASSERT_TRUE(writeFileBytes(dir.file(f), ""));
    const struct {
        const char* file;   // null: none
        RepositoryXml::Status status;
        bool invalid;
    } cases[] = {{nullptr, RepositoryXml::Status::Missing, false}, {"<database>", RepositoryXml::Status::Invalid, true},
                 {"<other/>", RepositoryXml::Status::Invalid, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "missing");
        std::remove(path.c_str());
        if (c.file) {
            ASSERT_TRUE(writeFileBytes(path, c.file));
        }
        RepositoryTrees trees;
        EXPECT_EQ(trees.load(path), c.status);
        const RepositoryTrees::Filled filled = trees.setPage(0, "Default DataBase", dir.path(), true, false, false);
        EXPECT_EQ(filled.invalidFile, c.invalid);
        EXPECT_FALSE(filled.badEntry);
        EXPECT_EQ(trees.tree(0, RepositoryKind::Version)->repositories(),
                  (std::vector<RepoNode>{node("default"), node("a"), node("b")}));
        std::string text;
        ASSERT_EQ(trees.toText({true}, text), RepositoryXml::Status::Ok);
        EXPECT_EQ(text, kHead + top("Default DataBase", "default", 0) + top("Default DataBase", "a", 0) +
                            top("Default DataBase", "b", 0) + top("Default DataBase", "default", 1) + kTail);
    }
}

namespace {

// What went wrong, empty when nothing did, when the repository.xml at `path` can be neither read
// nor kept aside, for `reason`: the load says so, the page of the database in `folder` is told,
// the message names the reason, and every write of the file is refused, while the trees listed
// from the stores can still be written elsewhere in the folder.
std::string unreadable_and_not_kept(const std::string& path, const std::string& folder, const std::string& reason)
{
    std::string out;
    RepositoryTrees trees;
    if (trees.load(path) != RepositoryXml::Status::Invalid)
        return "the file was read";
    if (!trees.setPage(0, "D", folder, true, false, false).invalidFile)
        out += "the page was not told; ";
    const std::string text = trees.invalidFileText();
    const std::string expected = "invalid config file!\nThe unreadable file could not be kept aside (" + path + ": " +
                                 reason + "), so it is left as it is and the repository trees are not saved over it.";
    if (text != expected)
        out += "the message is '" + text + "'; ";
    int error = -1;
    if (trees.write(path, {true}, &error) != RepositoryXml::Status::NotKept || error != 0)
        out += "the file was written over; ";
    if (trees.write(folder + "/other.xml", {true}) != RepositoryXml::Status::Ok)
        out += "another file could not be written; ";
    return out;
}

}  // namespace

// A file that cannot be read and cannot be copied either (here: no right to read it) is not
// written over: the user is told so, and every write of it is refused, while the trees listed
// from the stores can still be written elsewhere.
TEST(RepositoryXmlFile, AnUnreadableFileThatCannotBeKeptAsideIsNotWrittenOver)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    const std::string bytes = kHead + top("D", "a", 0, nested("inner")) + kTail;
    ASSERT_TRUE(writeFileBytes(path, bytes));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_TRUE(writeFileBytes(dir.file("a.cag"), ""));
    const std::string problems =
        run_unprivileged([&] { return unreadable_and_not_kept(path, dir.path(), "Permission denied"); });
    EXPECT_EQ(problems, "");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(readFileBytes(path), bytes);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.cag", "other.xml", "repository.xml"}));
}

// A repository.xml that leads to a pipe or a device is no file of the program's: the start
// neither waits on a pipe that no one writes to nor reads a device that may never end
// (/dev/zero), and the trees are not written over it. The user is told why.
TEST(RepositoryXmlFile, ATreeThatLeadsToAPipeOrADeviceIsNotWaitedOnNorWrittenOver)
{
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> make;   // the file the link leads to
    } cases[] = {
        {"a pipe no one writes to",
         [](const TempDir& dir) {
             const std::string fifo = dir.file("elsewhere.fifo");
             return ::mkfifo(fifo.c_str(), 0600) == 0 ? fifo : std::string();
         }},
        {"a device", [](const TempDir&) { return std::string("/dev/null"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("repository.xml");
        const std::string target = c.make(dir);
        ASSERT_FALSE(target.empty());
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        ASSERT_TRUE(writeFileBytes(dir.file("a.cag"), ""));
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);

        // A start that waits on the pipe never finishes.
        const std::string problems =
            run_in_child([&] { return unreadable_and_not_kept(path, dir.path(), "not a regular file"); }, 20);
        EXPECT_EQ(problems, "");
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{"a.cag", "other.xml", "repository.xml"};
        if (target.starts_with(dir.path()))
            expected.insert(expected.begin() + 1, "elsewhere.fifo");
        EXPECT_EQ(names, expected);
    }
}
