// Repository names, store paths and the listing of a folder's stores.
#include "Repositories.h"
#include "TempDir.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(Repositories, BasePaths)
{
    // Version stores lie directly in the folder and baseline stores in its baseline subfolder; a
    // trailing slash on the folder is not doubled.
    EXPECT_EQ(repository_base_path("/db", RepositoryKind::Version, "R"), "/db/R");
    EXPECT_EQ(repository_base_path("/db", RepositoryKind::Baseline, "R"), "/db/baseline/R");
    EXPECT_EQ(repository_base_path("/db/", RepositoryKind::Baseline, "R"), "/db/baseline/R");
}

TEST(Repositories, OneValidatorForEveryName)
{
    const std::string db = "/home/t/data";
    const std::string deep = "/" + std::string(200, 'd');   // 201 characters
    // Names may hold blanks, non-ASCII bytes and a leading dot. 100 characters pass and 101 are
    // TooLong. Slash, backslash, NUL, tab, newline and DEL are each BadCharacter, and "." or ".."
    // alone are Dots.
    struct Case {
        std::string folder;
        RepositoryKind kind;
        std::string name;
        NameCheck expected;
    } cases[] = {
        {db, RepositoryKind::Version, "Project Plan", NameCheck::Ok},
        {db, RepositoryKind::Version, "Bericht \xc3\xbc", NameCheck::Ok},
        {db, RepositoryKind::Version, ".hidden", NameCheck::Ok},
        {db, RepositoryKind::Version, "", NameCheck::Empty},
        {db, RepositoryKind::Version, std::string(100, 'n'), NameCheck::Ok},
        {db, RepositoryKind::Version, std::string(101, 'n'), NameCheck::TooLong},
        {db, RepositoryKind::Version, "a/b", NameCheck::BadCharacter},
        {db, RepositoryKind::Version, "a\\b", NameCheck::BadCharacter},
        {db, RepositoryKind::Version, std::string("a\0b", 3), NameCheck::BadCharacter},
        {db, RepositoryKind::Version, "a\tb", NameCheck::BadCharacter},
        {db, RepositoryKind::Version, "a\nb", NameCheck::BadCharacter},
        {db, RepositoryKind::Version, "a\x7f", NameCheck::BadCharacter},
        {db, RepositoryKind::Version, ".", NameCheck::Dots},
        {db, RepositoryKind::Version, "..", NameCheck::Dots},
        // 201 + "/" + 50 = 252 characters passes the store's 251; 49 fits exactly.
        {deep, RepositoryKind::Version, std::string(50, 'n'), NameCheck::PathTooLong},
        {deep, RepositoryKind::Version, std::string(49, 'n'), NameCheck::Ok},
        {deep, RepositoryKind::Baseline, std::string(49, 'n'), NameCheck::PathTooLong},
        {deep, RepositoryKind::Baseline, std::string(40, 'n'), NameCheck::Ok},
    };
    // A baseline path also holds "/baseline", nine more characters: 201 + 9 + 1 + 40 = 251 fits
    // exactly, while 49 gives 260 and is refused.
    for (const Case& c : cases)
        EXPECT_EQ(validate_repository_name(c.folder, c.kind, c.name), c.expected)
            << c.name << " in " << c.folder.size() << " chars";
}

TEST(Repositories, ListsStoresByTheirDataFile)
{
    TempDir dir;
    // Only regular files ending in .cag with a nonempty stem are listed, named without the suffix
    // and in byte order, uppercase first. Only.cir, notes.txt, a bare .cag and the folder
    // folder.cag are left out.
    for (const char* f : {"Zeta.cag", "Zeta.cir", "alpha.cag", "Only.cir", "notes.txt", ".cag", "b c.cag"})
        ASSERT_TRUE(writeFileBytes(dir.file(f), ""));
    ::mkdir(dir.file("folder.cag").c_str(), 0777);
    EXPECT_EQ(list_repositories(dir.path()), (std::vector<std::string>{"Zeta", "alpha", "b c"}));
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(list_repositories(dir.file("missing")).empty());
}

// The refusal of a damaged store says how many of its versions could not be read, singular or
// plural as the numbers ask; a store that lost none, or one read-only, says what it always said.
TEST(Repositories, RefusalOfADamagedStoreCountsTheVersionsThatCouldNotBeRead)
{
    const std::string damaged = kDamagedStoreText;
    // listed plus unreadable is the store's total; for example, 9 and 1 give "1 of its 10". One
    // lost version uses "is", several use "are". With nothing listed, the text becomes "Its only
    // version" or "None of its N".
    const struct {
        int code;
        size_t listed;
        size_t unreadable;
        std::string text;
    } cases[] = {
        {DBM_ERR_DAMAGED, 10, 0, damaged},
        {DBM_ERR_DAMAGED, 0, 0, damaged},
        {DBM_ERR_DAMAGED, 9, 1, damaged + "\n1 of its 10 versions could not be read and is not shown."},
        {DBM_ERR_DAMAGED, 8, 2, damaged + "\n2 of its 10 versions could not be read and are not shown."},
        {DBM_ERR_DAMAGED, 1, 1, damaged + "\n1 of its 2 versions could not be read and is not shown."},
        {DBM_ERR_DAMAGED, 0, 1, damaged + "\nIts only version could not be read."},
        {DBM_ERR_DAMAGED, 0, 3, damaged + "\nNone of its 3 versions could be read."},
        {DBM_ERR_READ_ONLY, 4, 0, kReadOnlyStoreText},
        {DBM_OK, 9, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store_refusal_text(c.code, c.listed, c.unreadable), c.text) << c.code << " " << c.listed << " " << c.unreadable;
        // For every code, a call with no unreadable version equals the one-argument form, and
        // DBM_OK gives "" even when a version was lost.
        EXPECT_EQ(store_refusal_text(c.code, c.listed, 0), store_refusal_text(c.code));
    }
    EXPECT_EQ(unreadable_versions_text(9, 1), "1 of its 10 versions could not be read and is not shown.");
    // The extra sentence on its own is empty when nothing was lost.
    EXPECT_EQ(unreadable_versions_text(9, 0), "");
}
