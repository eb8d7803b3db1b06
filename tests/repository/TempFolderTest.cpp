// Tests of emptying the folder of extracted versions.
#include "TempFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(RepositoryTempFolder, DeletesFilesAndLinksButNoFolderAndNothingOutside)
{
    TempDir temp;
    TempDir outside;
    ASSERT_TRUE(writeFileBytes(temp.file("a.txt"), "a"));
    ASSERT_TRUE(writeFileBytes(temp.file(".hidden"), "h"));
    ASSERT_EQ(mkdir(temp.file("sub").c_str(), 0755), 0);
    ASSERT_TRUE(writeFileBytes(temp.file("sub/inner.txt"), "i"));
    ASSERT_TRUE(writeFileBytes(outside.file("target.txt"), "t"));
    ASSERT_EQ(symlink(outside.file("target.txt").c_str(), temp.file("link").c_str()), 0);

    const TempFolderResult result = empty_temp_folder(temp.path());
    EXPECT_EQ(result.removed, 3);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(result.error, 0);
    EXPECT_FALSE(fileExists(temp.file("a.txt")));
    EXPECT_FALSE(fileExists(temp.file(".hidden")));
    EXPECT_TRUE(fileExists(temp.file("sub/inner.txt")));
    EXPECT_EQ(readFileBytes(outside.file("target.txt")), "t");
}

TEST(RepositoryTempFolder, MissingFolderIsNoError)
{
    TempDir home;
    const TempFolderResult result = empty_temp_folder(home.file("temp"));
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.error, 0);
}
