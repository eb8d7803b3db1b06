// Tests of emptying the folder of extracted versions.
#include "TempFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The folder holds a file, a hidden file, a subfolder with a file and a link whose target lies in
// another folder, so one run checks every kind of entry the emptying meets.
TEST(RepositoryTempFolder, DeletesFilesAndLinksButNoFolderAndNothingOutside)
{
    TempDir temp;
    TempDir outside;
    ASSERT_TRUE(writeFileBytes(temp.file("a.txt"), "a"));
    ASSERT_TRUE(writeFileBytes(temp.file(".hidden"), "h"));
    ASSERT_EQ(mkdir(temp.file("sub").c_str(), 0755), 0);
    ASSERT_TRUE(writeFileBytes(temp.file("sub/inner.txt"), "i"));
    ASSERT_TRUE(writeFileBytes(outside.file("target.txt"), "t"));
    // The link points out of the folder: the link itself must be unlinked, and its target must
    // still hold its byte afterwards.
    ASSERT_EQ(symlink(outside.file("target.txt").c_str(), temp.file("link").c_str()), 0);

    const TempFolderResult result = empty_temp_folder(temp.path());
    // Three are a.txt, .hidden and link; the subfolder is neither removed nor counted.
    EXPECT_EQ(result.removed, 3);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(result.error, 0);
    EXPECT_FALSE(fileExists(temp.file("a.txt")));
    EXPECT_FALSE(fileExists(temp.file(".hidden")));
    // A folder whose name fits no removable pattern stays, and so does its contents.
    EXPECT_TRUE(fileExists(temp.file("sub/inner.txt")));
    EXPECT_EQ(readFileBytes(outside.file("target.txt")), "t");
}

TEST(RepositoryTempFolder, MissingFolderIsNoError)
{
    TempDir home;
    // home.file("temp") is never created, so a folder that is not there gives zero removed and a
    // zero error.
    const TempFolderResult result = empty_temp_folder(home.file("temp"));
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.error, 0);
}

namespace {
// Sets both the access and the modification time to `when` seconds; AT_SYMLINK_NOFOLLOW stamps a
// link itself rather than its target, and the ASSERT returns only from this helper.
void setModified(const std::string& path, long long when)
{
    const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}
}  // namespace

TEST(RepositoryTempFolder, RemovesOnlyMailFoldersOlderThanADay)
{
    // A fixed clock is passed to empty_temp_folder so that each age below is exact, whatever the
    // real time.
    const long long now = 1'800'000'000;
    const long long old = now - 2 * 24 * 3600;
    enum class Kind { Folder, File, LinkToFolder };
    struct Case {
        const char* name;
        Kind kind;
        long long modified;
        bool stays;
    };
    // By these cases, a folder goes only if its name is mail- plus eight digits, six digits and
    // six letters or digits, or outgoing- plus six such, and it is strictly older than
    // MailFolderLifetimeSeconds: now - lifetime stays, now - lifetime - 1 goes.
    const Case cases[] = {
        {"mail-20261210-093000-a1B2c3", Kind::Folder, old, false},
        {"mail-20261210-093001-zzzzzz", Kind::Folder, now - MailFolderLifetimeSeconds - 1, false},
        {"mail-20261212-093000-Xy9876", Kind::Folder, now - 3600, true},                    // young
        {"mail-20261211-093000-abcdef", Kind::Folder, now - MailFolderLifetimeSeconds, true}, // exactly a day
        {"mail-2026121-093000-abcdef", Kind::Folder, old, true},                               // wrong names
        {"mail-20261210-093000-abcde", Kind::Folder, old, true},
        {"mail-20261210-093000-abcdefg", Kind::Folder, old, true},
        {"Mail-20261210-093000-abcdef", Kind::Folder, old, true},
        {"mail-20261210_093000-abcdef", Kind::Folder, old, true},
        {"mail-20261210-093000-abc.ef", Kind::Folder, old, true},
        {"mail-2026121a-093000-abcdef", Kind::Folder, old, true},
        {"mails", Kind::Folder, old, true},
        {"mail-20261210-093000-linkto", Kind::LinkToFolder, old, false},   // the link goes, not its target
        {"mail-20261210-093000-afile1", Kind::File, old, false},           // a file goes as every file does
        // The folders of mails sent from here wait for their mail client the same way.
        {"outgoing-a1B2c3", Kind::Folder, old, false},
        {"outgoing-Xy9876", Kind::Folder, now - 3600, true},
        {"outgoing-abcde", Kind::Folder, old, true},
        {"outgoing-abc.ef", Kind::Folder, old, true},
        {"Outgoing-abcdef", Kind::Folder, old, true},
    };
    TempDir temp;
    TempDir outside;
    // The outside folder and file are the targets of the links; they are read at the end to show
    // that deleting never followed a link.
    ASSERT_EQ(mkdir(outside.file("kept").c_str(), 0755), 0);
    ASSERT_TRUE(writeFileBytes(outside.file("kept/inner.msg"), "k"));
    ASSERT_TRUE(writeFileBytes(outside.file("target.msg"), "t"));
    for (const Case& c : cases) {
        const std::string path = temp.file(c.name);
        switch (c.kind) {
        case Kind::Folder:
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            ASSERT_TRUE(writeFileBytes(path + "/Hello.msg", "mail"));
            ASSERT_EQ(mkdir((path + "/nested").c_str(), 0755), 0);
            ASSERT_TRUE(writeFileBytes(path + "/nested/deep.msg", "deep"));
            // Each folder holds a link to a file and another to a folder, so removing an old
            // folder must unlink both without descending into the linked folder.
            ASSERT_EQ(symlink(outside.file("target.msg").c_str(), (path + "/link.msg").c_str()), 0);
            ASSERT_EQ(symlink(outside.file("kept").c_str(), (path + "/linked-folder").c_str()), 0);
            break;
        case Kind::File:
            ASSERT_TRUE(writeFileBytes(path, "f"));
            break;
        case Kind::LinkToFolder:
            // The target is made old too, so the link is removed whichever of the two times is
            // read, and only the link may go.
            setModified(outside.file("kept"), old);
            ASSERT_EQ(symlink(outside.file("kept").c_str(), path.c_str()), 0);
            break;
        }
        // The time is set last, because writing into the folder above would change its
        // modification time again.
        setModified(path, c.modified);
    }

    const TempFolderResult result = empty_temp_folder(temp.path(), now);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(result.error, 0);
    // Five are the two old mail folders, the link, the file and the old outgoing folder; entries
    // inside a removed folder are not counted.
    EXPECT_EQ(result.removed, 5);
    for (const Case& c : cases) {
        struct stat st;
        // lstat reports a link as present by itself, even when its target is gone.
        EXPECT_EQ(lstat(temp.file(c.name).c_str(), &st) == 0, c.stays) << c.name;
        if (c.stays && c.kind == Kind::Folder) {
            EXPECT_EQ(readFileBytes(temp.file(c.name) + "/nested/deep.msg"), "deep") << c.name;
        }
    }
    // Nothing reached through a link was touched.
    EXPECT_EQ(readFileBytes(outside.file("target.msg")), "t");
    // kept/inner.msg is reached through linked-folder in every removed folder, yet it stays.
    EXPECT_EQ(readFileBytes(outside.file("kept/inner.msg")), "k");
}
