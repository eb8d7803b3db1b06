// The baseline rule: lock, list and stored versions asked in that order, and its refusal texts.
#include "BaselineAdmission.h"
#include "BaselineFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Only fname is set. Copying at most size-1 bytes leaves the zeroed last byte as a terminator, so
// an overlong name is cut rather than left unterminated.
dbm_record recordNamed(const char* name)
{
    dbm_record r{};
    std::strncpy(r.fname, name, sizeof r.fname - 1);
    return r;
}

}  // namespace

// The setup works as follows. "plans" lists the stem "report". "frozen" is listed and locked.
// "frozenunlisted" is locked but has no list. "broken" has a folder where its list file should be,
// so the list cannot be opened.
TEST(BaselineAdmission, AsksLockThenListThenStoredVersions)
{
    TempDir dir;
    const std::string db = dir.path();
    std::filesystem::create_directories(baseline_folder(db));
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(db, "plans"), "report.doc"), 0);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(db, "frozen"), "report.doc"), 0);
    ASSERT_EQ(LockBaseline(db, "frozen"), 0);
    ASSERT_EQ(LockBaseline(db, "frozenunlisted"), 0);
    std::filesystem::create_directories(baseline_list_path(db, "broken"));   // a list that cannot be opened
    const std::vector<dbm_record> stored{recordNamed("report.doc")};

    // This chooses what the versions callback answers: no stored versions, the one record named
    // "report.doc", or nullopt for versions that cannot be read.
    enum class Versions { None, Report, Unreadable };
    struct Case {
        const char* what;
        const char* repository;
        const char* file;
        Versions versions;
        BaselineAdmission expected;
        // True when admit_to_baseline is expected to call the versions callback exactly once,
        // false when it must not call it at all.
        bool versionsAsked;
    };
    // The cases fix the order. The lock is tested first, so "frozenunlisted" with an unlisted file
    // gives Locked. Then the list is tested, and only a listed file reaches the versions check.
    // "report.txt" is admitted because its stem is listed and stored names compare exactly, so the
    // stored "report.doc" does not match it.
    const Case cases[] = {
        {"listed, nothing stored", "plans", "report.doc", Versions::None, BaselineAdmission::Admitted, true},
        {"listed stem, another extension", "plans", "report.txt", Versions::Report, BaselineAdmission::Admitted,
         true},
        {"listed and stored", "plans", "report.doc", Versions::Report, BaselineAdmission::AlreadyStored, true},
        {"versions unreadable", "plans", "report.doc", Versions::Unreadable, BaselineAdmission::VersionsUnreadable,
         true},
        {"not listed", "plans", "other.doc", Versions::Report, BaselineAdmission::NotListed, false},
        {"letter case differs", "plans", "Report.doc", Versions::None, BaselineAdmission::NotListed, false},
        {"list missing", "fresh", "report.doc", Versions::None, BaselineAdmission::NotListed, false},
        {"list unreadable", "broken", "report.doc", Versions::None, BaselineAdmission::ListUnreadable, false},
        {"locked", "frozen", "report.doc", Versions::None, BaselineAdmission::Locked, false},
        {"locked before not listed", "frozenunlisted", "other.doc", Versions::Report, BaselineAdmission::Locked,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        // The callback counts its calls so the test can tell whether the stored versions were
        // consulted.
        const BaselineAdmission got = admit_to_baseline(db, c.repository, c.file, [&]() -> std::optional<bool> {
            ++asked;
            if (c.versions == Versions::Unreadable)
                return std::nullopt;
            return holds_version_named(c.versions == Versions::Report ? stored : std::vector<dbm_record>{}, c.file);
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(asked, c.versionsAsked ? 1 : 0);
    }
    // Testing a missing list leaves it behind, empty.
    EXPECT_TRUE(fileExists(baseline_list_path(db, "fresh")));
    // The list created by that test holds no bytes at all.
    EXPECT_EQ(readFileBytes(baseline_list_path(db, "fresh")), "");
}

// Matching of stored names is byte for byte: letter case differs, or a prefix such as "a.do",
// gives no match.
TEST(BaselineAdmission, StoredNamesCompareExactly)
{
    const std::vector<dbm_record> records{recordNamed("a.doc"), recordNamed("plan b.doc")};
    EXPECT_TRUE(holds_version_named(records, "a.doc"));
    EXPECT_TRUE(holds_version_named(records, "plan b.doc"));
    EXPECT_FALSE(holds_version_named(records, "A.doc"));
    EXPECT_FALSE(holds_version_named(records, "a.do"));
    // An empty record list holds no name.
    EXPECT_FALSE(holds_version_named({}, "a.doc"));
}

// Admitted and VersionsUnreadable give empty text. Only NotListed and AlreadyStored put the given
// path into the sentence; Locked inserts the repository name instead.
TEST(BaselineAdmission, MessagesWithAndWithoutThePath)
{
    struct Case {
        BaselineAdmission admission;
        const char* plain;
        const char* named;
    };
    const Case cases[] = {
        {BaselineAdmission::Admitted, "", ""},
        {BaselineAdmission::VersionsUnreadable, "", ""},
        {BaselineAdmission::Locked, "The baseline repository release has been locked!",
         "The baseline repository release has been locked!"},
        {BaselineAdmission::NotListed, "The file is not in this baseline's pre-defined files list!",
         "The file /w/o.doc is not in this baseline's pre-defined files list!"},
        {BaselineAdmission::ListUnreadable, "The baseline's pre-defined files list cannot be opened!",
         "The baseline's pre-defined files list cannot be opened!"},
        {BaselineAdmission::AlreadyStored, "The file is already in this baseline repository!",
         "The file /w/o.doc is already in this baseline repository!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(baseline_admission_message(c.admission, "release"), c.plain);
        EXPECT_EQ(baseline_admission_message(c.admission, "release", "/w/o.doc"), c.named);
    }
    // The repository name is inserted as given, spaces included.
    EXPECT_EQ(baseline_locked_message("my plans"), "The baseline repository my plans has been locked!");
}

// BaselineRefusals is built from a command's own statuses in this order: success, locked, not
// listed, list unreadable, already stored. The status for unreadable versions is supplied by the
// caller of statusOf instead.
TEST(BaselineAdmission, RefusalsMapToACommandsOwnStatusAndBack)
{
    enum class Status { Ok, Locked, Unlisted, NoList, Twice, Unreadable, Other };
    constexpr BaselineRefusals<Status> refusals{Status::Ok, Status::Locked, Status::Unlisted, Status::NoList,
                                                Status::Twice};
    const BaselineAdmission refused[] = {BaselineAdmission::Locked, BaselineAdmission::NotListed,
                                         BaselineAdmission::ListUnreadable, BaselineAdmission::AlreadyStored};
    // Each of the four refusals survives the round trip to a status and back.
    for (BaselineAdmission a : refused)
        EXPECT_EQ(refusals.refusalOf(refusals.statusOf(a, Status::Unreadable)), a);
    EXPECT_EQ(refusals.statusOf(BaselineAdmission::Admitted, Status::Unreadable), Status::Ok);
    EXPECT_EQ(refusals.statusOf(BaselineAdmission::VersionsUnreadable, Status::Unreadable), Status::Unreadable);
    // Success, and any status not tied to a refusal, map to no refusal.
    EXPECT_EQ(refusals.refusalOf(Status::Ok), std::nullopt);
    EXPECT_EQ(refusals.refusalOf(Status::Other), std::nullopt);
}
