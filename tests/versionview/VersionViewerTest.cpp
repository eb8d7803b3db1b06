// Tests of writing a version to the temporary folder for View File.
#include "VersionViewer.h"

#include "RepositoryHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each test gets a fresh home with a data folder to add versions to and open from.
class VersionViewerTest : public ::testing::Test {
protected:
    std::string tempFile(const std::string& name) const { return t.home().temp() + "/" + name; }
    // temp/ is absent at the start, so each test can check whether extract created it.
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
};

}  // namespace

TEST_F(VersionViewerTest, WritesTheVersionCreatingTheFolderAndReplacingAnEarlierFile)
{
    // The length argument keeps all 11 bytes of "first\0bytes" (5 + 1 + 5). Without it, the string
    // would stop at the NUL.
    const int32_t first = t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.txt", std::string("first\0bytes", 11), "");
    // Both versions have the stored name plan.txt, so both extract to the same path.
    const int32_t second = t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.txt", "second", "");
    // Opened after both adds, because open reads the record list only once.
    OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
    // The folder must be missing here, so the first extract has to create it.
    ASSERT_FALSE(std::filesystem::exists(t.home().temp()));

    VersionViewer::Result r = VersionViewer::extract(repo, first, t.home());
    ASSERT_EQ(r.status, VersionViewer::Status::Ok);
    EXPECT_EQ(r.path, tempFile("plan.txt"));
    EXPECT_EQ(readFileBytes(r.path), std::string("first\0bytes", 11));

    // Extracting the second version writes over the file that the first one left.
    r = VersionViewer::extract(repo, second, t.home());
    ASSERT_EQ(r.status, VersionViewer::Status::Ok);
    EXPECT_EQ(readFileBytes(tempFile("plan.txt")), "second");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.home().temp()), {}), 1);
}

TEST_F(VersionViewerTest, RefusesStoredNamesThatAreNoPlainFileName)
{
    // Covers the empty name, the two dot names, a sub-path, a relative escape and an absolute
    // path.
    for (const char* bad : {"", ".", "..", "sub/doc.txt", "../escape.txt", "/etc/passwd"}) {
        SCOPED_TRACE(bad);
        const int32_t id = t.addVersion(t.data(), RepositoryKind::Version, "docs", bad, "payload", "");
        // Reopened on each pass so that the version just added is in repo's records.
        OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
        const VersionViewer::Result r = VersionViewer::extract(repo, id, t.home());
        EXPECT_EQ(r.status, VersionViewer::Status::BadName);
        EXPECT_FALSE(VersionViewer::message(r).empty());
    }
    // The escaping name must not have written anything into the home root.
    EXPECT_FALSE(std::filesystem::exists(t.home().root() + "/escape.txt"));
    // Every name was refused before temp/ was made, so the name check comes before the folder is
    // created.
    EXPECT_FALSE(std::filesystem::exists(t.home().temp()));
}

TEST_F(VersionViewerTest, AFailedExtractLeavesTheEarlierFileAsItWas)
{
    const int32_t id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.txt", "0123456789", "");
    OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
    std::filesystem::create_directories(t.home().temp());
    // A stale file is already in place before the failing extract.
    ASSERT_TRUE(writeFileBytes(tempFile("plan.txt"), "stale"));
    // The data file lost its tail: the version's bytes are no longer all there.
    ASSERT_EQ(::truncate((t.data() + "/docs.cag").c_str(), 4), 0);

    // With the data file cut to 4 bytes, the version cannot be read in full.
    const VersionViewer::Result r = VersionViewer::extract(repo, id, t.home());
    EXPECT_EQ(r.status, VersionViewer::Status::ExtractFailed);
    // The stale content survives, so the target is not replaced unless the version's bytes are
    // read.
    EXPECT_EQ(readFileBytes(tempFile("plan.txt")), "stale");
    EXPECT_EQ(VersionViewer::message(r), "The file cannot be written to " + tempFile("plan.txt") + "!");
}

TEST_F(VersionViewerTest, TempThatIsNoFolderAndOtherRefusals)
{
    const int32_t id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.txt", "x", "");
    OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
    // A regular file where temp/ belongs makes creating the folder fail.
    ASSERT_TRUE(writeFileBytes(t.home().temp(), "a file where the folder belongs"));
    EXPECT_EQ(VersionViewer::extract(repo, id, t.home()).status, VersionViewer::Status::TempFolderFailed);

    // id + 100 is not among the opened records.
    EXPECT_EQ(VersionViewer::extract(repo, id + 100, t.home()).status, VersionViewer::Status::NoVersion);
    // Adds 5 × 200 characters plus 5 separators, which is 1005 characters beyond the root.
    const std::string longHome = t.home().root() + "/" + std::string(200, 'h') + "/" + std::string(200, 'h') +
                                 "/" + std::string(200, 'h') + "/" + std::string(200, 'h') + "/" + std::string(200, 'h');
    // The long home never exists on disk, so PathTooLong is decided before any folder is created.
    EXPECT_EQ(VersionViewer::extract(repo, id, Home(longHome)).status, VersionViewer::Status::PathTooLong);

    // repo.store is the store that t owns, so closing it here makes the next extract see it
    // closed.
    repo.store->close();
    EXPECT_EQ(VersionViewer::extract(repo, id, t.home()).status, VersionViewer::Status::NotOpen);
}
