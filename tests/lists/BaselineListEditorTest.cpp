// Tests of a baseline's list of names, the deletion of listed versions and the lock.
#include "BaselineFiles.h"
#include "BaselineListEditor.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A database folder with its baseline folder.
class BaselineListTest : public ::testing::Test {
protected:
    // Every test starts with an empty baseline folder in a fresh database.
    void SetUp() override { ::mkdir(baseline_folder(db.path()).c_str(), 0777); }

    // Appends versions to a store of the database and returns their ids.
    std::vector<int32_t> addVersions(const std::string& base, const std::vector<std::string>& names)
    {
        // Opens or creates the store at base and appends one record per name, returning the ids in
        // the order of names.
        mylib_dbm store(base.c_str());
        EXPECT_TRUE(store.is_open());
        std::vector<int32_t> ids;
        int32_t revision = 1;
        for (const std::string& name : names) {
            dbm_record out;
            EXPECT_EQ(DBM_OK, store.appendrecord("data", 4, name.c_str(), "", &out, revision));
            ids.push_back(out.id);
        }
        return ids;
    }
    // Gives the file name of every record fetchrecord returns, in the order it returns them.
    std::vector<std::string> liveNames(const std::string& base)
    {
        mylib_dbm store(base.c_str());
        std::vector<dbm_record> records;
        EXPECT_EQ(DBM_OK, store.fetchrecord(records));
        std::vector<std::string> names;
        for (const dbm_record& r : records)
            names.push_back(r.fname);
        return names;
    }
    // A baseline's store lies in the baseline folder, apart from db.file(name), which is a version
    // repository of the same name at the database root.
    std::string baselineBase(const std::string& name) const { return baseline_folder(db.path()) + "/" + name; }

    TempDir db;
    BaselineListEditor editor{db.path(), "release"};
};

// add keeps the name up to its last dot and compares stems exactly, case included. It refuses an
// empty name, an empty stem and more than 900 characters. A refused case returns an empty stem,
// and load shows the accepted stems in add order.
TEST_F(BaselineListTest, AddStoresTheStemAndRefusesWhatCannotBeListed)
{
    struct Case {
        std::string typed;
        BaselineListResult status;
        std::string stem;
    };
    const Case cases[] = {
        {"report.doc", BaselineListResult::Ok, "report"},
        {"report.txt", BaselineListResult::AlreadyListed, ""},   // same stem
        {"Report.doc", BaselineListResult::Ok, "Report"},        // stems compare exactly
        {"notes", BaselineListResult::Ok, "notes"},
        {"plan.v2.xls", BaselineListResult::Ok, "plan.v2"},
        {"", BaselineListResult::NameEmpty, ""},
        {".doc", BaselineListResult::NameInvalid, ""},
        {std::string(900, 'a'), BaselineListResult::Ok, std::string(900, 'a')},
        {std::string(901, 'b'), BaselineListResult::NameTooLong, ""},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters are traced, so the 900-character names do not flood the
        // output.
        SCOPED_TRACE(c.typed.substr(0, 20));
        const BaselineListEditor::AddResult result = editor.add(c.typed);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(c.stem, result.stem);
    }
    EXPECT_EQ((std::vector<std::string>{"report", "Report", "notes", "plan.v2", std::string(900, 'a')}),
              editor.load());
    // NameEmpty has no message, so an empty name is dropped without showing an error.
    EXPECT_TRUE(baseline_list_message(BaselineListResult::NameEmpty).empty());
    EXPECT_EQ("The file is already in baseline file list!", baseline_list_message(BaselineListResult::AlreadyListed));
    EXPECT_EQ("The length of file name can't be larger than 900 characters!",
              baseline_list_message(BaselineListResult::NameTooLong));
}

// load creates a missing list as an empty file. It accepts "\r\r\n", "\r\n" and "\n" endings,
// skips the empty line and keeps a last line without an ending.
TEST_F(BaselineListTest, LoadShowsStemsWithoutLineEndsAndCreatesAMissingList)
{
    EXPECT_TRUE(editor.load().empty());
    EXPECT_TRUE(fileExists(editor.listPath()));

    ASSERT_TRUE(writeFileBytes(editor.listPath(), "report\r\r\nplan\r\nmemo\n\nlast"));
    // Starting at -1 makes it visible that load sets the error to 0 on success.
    int error = -1;
    EXPECT_EQ((std::vector<std::string>{"report", "plan", "memo", "last"}), editor.load(&error));
    EXPECT_EQ(0, error);
}

// A folder at the list path gives no rows and a nonzero error instead of an empty list.
TEST_F(BaselineListTest, LoadOfAListThatCannotBeOpenedGivesNoRowsAndAnError)
{
    ASSERT_EQ(0, ::mkdir(editor.listPath().c_str(), 0777));   // a folder where the list should be
    int error = 0;
    EXPECT_TRUE(editor.load(&error).empty());
    EXPECT_NE(0, error);
}

// Removing "rep" must not touch "report" or "reporter", and the rewritten file keeps the "\r\r\n"
// endings.
TEST_F(BaselineListTest, RemoveDropsOnlyTheExactEntry)
{
    ASSERT_EQ(BaselineListResult::Ok, editor.add("rep.doc").status);
    ASSERT_EQ(BaselineListResult::Ok, editor.add("report.doc").status);
    ASSERT_EQ(BaselineListResult::Ok, editor.add("reporter").status);

    EXPECT_EQ(BaselineListResult::Ok, editor.remove("rep").status);
    EXPECT_EQ((std::vector<std::string>{"report", "reporter"}), editor.load());
    EXPECT_EQ("report\r\r\nreporter\r\r\n", readFileBytes(editor.listPath()));
}

// Removal deletes from the "release" baseline store only the record whose stem equals "report",
// and returns the id appendrecord gave it, ids[1]. The same-named repository at the database root
// and the other baseline keep their record.
TEST_F(BaselineListTest, RemoveDeletesTheMatchingVersionFromTheBaselineStoreOnly)
{
    const std::vector<int32_t> ids = addVersions(baselineBase("release"), {"rep.doc", "report.doc", "reporter.doc"});
    addVersions(db.file("release"), {"report.doc"});              // a version repository of the same name
    addVersions(baselineBase("other"), {"report.doc"});          // another baseline
    ASSERT_EQ(BaselineListResult::Ok, editor.add("report.doc").status);

    const BaselineListEditor::RemoveResult result = editor.remove("report");
    EXPECT_EQ(BaselineListResult::Ok, result.status);
    ASSERT_TRUE(result.deletedId.has_value());
    EXPECT_EQ(ids[1], *result.deletedId);
    EXPECT_EQ((std::vector<std::string>{"rep.doc", "reporter.doc"}), liveNames(baselineBase("release")));
    EXPECT_EQ(std::vector<std::string>{"report.doc"}, liveNames(db.file("release")));
    EXPECT_EQ(std::vector<std::string>{"report.doc"}, liveNames(baselineBase("other")));

    // Nothing of that stem is left: the next removal deletes nothing.
    EXPECT_FALSE(editor.remove("report").deletedId.has_value());
    EXPECT_EQ(2u, liveNames(baselineBase("release")).size());
}

// find_baseline_version returns the index of a record whose file name minus its last extension
// equals the name, or -1. For "report" it returns 1, the earlier of the two matching records. A
// prefix, a longer name and an empty name match nothing.
TEST(BaselineVersionMatch, TheStoredStemMustEqualTheName)
{
    // Four default records; dbm_copy_text fills each fname within the size of its buffer.
    std::vector<dbm_record> records(4);
    const char* names[] = {"rep.doc", "report", "report.v1.doc", "report.doc"};
    for (size_t i = 0; i < records.size(); ++i)
        dbm_copy_text(records[i].fname, sizeof records[i].fname, names[i]);
    EXPECT_EQ(1, find_baseline_version(records, "report"));
    EXPECT_EQ(0, find_baseline_version(records, "rep"));
    EXPECT_EQ(2, find_baseline_version(records, "report.v1"));
    EXPECT_EQ(-1, find_baseline_version(records, "repo"));
    EXPECT_EQ(-1, find_baseline_version(records, "reporter"));
    EXPECT_EQ(-1, find_baseline_version(records, ""));
}

// Without an existing store, removal succeeds with no deletedId and leaves neither store file
// behind.
TEST_F(BaselineListTest, RemoveWithoutAStoreCreatesNone)
{
    ASSERT_EQ(BaselineListResult::Ok, editor.add("report.doc").status);
    const BaselineListEditor::RemoveResult result = editor.remove("report");
    EXPECT_EQ(BaselineListResult::Ok, result.status);
    EXPECT_FALSE(result.deletedId.has_value());
    EXPECT_FALSE(fileExists(baselineBase("release") + ".cir"));
    EXPECT_FALSE(fileExists(baselineBase("release") + ".cag"));
}

// With a folder at the list path, add and remove both return ListUnavailable. The remove deletes
// no version, so the list and the store stay in step.
TEST_F(BaselineListTest, AListThatCannotBeRewrittenKeepsTheNameAndTheVersion)
{
    addVersions(baselineBase("release"), {"report.doc"});
    ASSERT_EQ(0, ::mkdir(editor.listPath().c_str(), 0777));
    EXPECT_EQ(BaselineListResult::ListUnavailable, editor.add("other.doc").status);
    const BaselineListEditor::RemoveResult result = editor.remove("report");
    EXPECT_EQ(BaselineListResult::ListUnavailable, result.status);
    EXPECT_FALSE(result.deletedId.has_value());
    EXPECT_EQ(std::vector<std::string>{"report.doc"}, liveNames(baselineBase("release")));
    // A list that cannot be opened must not show the duplicate message.
    EXPECT_NE(baseline_list_message(BaselineListResult::ListUnavailable),
              baseline_list_message(BaselineListResult::AlreadyListed));
}

// The result reports the lock file's actual state: after locking, locked is true and the file
// exists; after unlocking, neither holds. Without a baseline folder, the error is nonzero and
// locked stays false.
TEST_F(BaselineListTest, LockAndUnlockReportTheLockFilesRealState)
{
    const std::string lock = baseline_lock_path(db.path(), "release");
    BaselineLockResult result = set_baseline_lock(db.path(), "release", true);
    EXPECT_EQ(0, result.error);
    EXPECT_TRUE(result.locked);
    EXPECT_TRUE(fileExists(lock));

    result = set_baseline_lock(db.path(), "release", false);
    EXPECT_EQ(0, result.error);
    EXPECT_FALSE(result.locked);
    EXPECT_FALSE(fileExists(lock));

    // Without a baseline folder no lock can be written, and the state says so.
    TempDir bare;
    result = set_baseline_lock(bare.path(), "release", true);
    EXPECT_NE(0, result.error);
    EXPECT_FALSE(result.locked);
    EXPECT_EQ("Can not lock baseline release!", baseline_lock_message("release", true));
}

}  // namespace
