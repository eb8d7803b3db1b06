// Repository names, store paths and the listing of a folder's stores.
#include "Repositories.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(Repositories, BasePaths)
{
    EXPECT_EQ(repository_base_path("/db", RepositoryKind::Version, "R"), "/db/R");
    EXPECT_EQ(repository_base_path("/db", RepositoryKind::Baseline, "R"), "/db/baseline/R");
    EXPECT_EQ(repository_base_path("/db/", RepositoryKind::Baseline, "R"), "/db/baseline/R");
}

TEST(Repositories, OneValidatorForEveryName)
{
    const std::string db = "/home/t/data";
    const std::string deep = "/" + std::string(200, 'd');   // 201 characters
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
    for (const Case& c : cases)
        EXPECT_EQ(validate_repository_name(c.folder, c.kind, c.name), c.expected)
            << c.name << " in " << c.folder.size() << " chars";
}

TEST(Repositories, ListsStoresByTheirDataFile)
{
    TempDir dir;
    for (const char* f : {"Zeta.cag", "Zeta.cir", "alpha.cag", "Only.cir", "notes.txt", ".cag", "b c.cag"})
        ASSERT_TRUE(writeFileBytes(dir.file(f), ""));
    ::mkdir(dir.file("folder.cag").c_str(), 0777);
    EXPECT_EQ(list_repositories(dir.path()), (std::vector<std::string>{"Zeta", "alpha", "b c"}));
    EXPECT_TRUE(list_repositories(dir.file("missing")).empty());
}
