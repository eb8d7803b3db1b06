// Tests of the memo search behind Find and Find Next.
#include "MemoFinder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Builds a valid record. strncpy copies at most one byte less than the memo field, so a longer
// memo is cut short.
dbm_record version(int32_t id, const char* memo)
{
    dbm_record r;
    r.id = id;
    r.valid = 1;
    std::strncpy(r.memo, memo, sizeof r.memo - 1);
    return r;
}

// The listing of the records, and their memos read as the open store hands them out.
std::vector<dbm_entry> entriesOf(const std::vector<dbm_record>& records)
{
    std::vector<dbm_entry> out;
    for (const dbm_record& r : records)
        out.push_back(dbm_entry_of(r));
    return out;
}

// strnlen caps the length at the field size, so a memo that fills its field with no terminator
// still gives a bounded view.
std::string_view memoOf(const dbm_record& r)
{
    return std::string_view(r.memo, strnlen(r.memo, sizeof r.memo));
}

// The scan visits records from index first onward, in storage order, and stops as soon as visit
// returns false. It captures records by reference, so memo edits made between steps are seen, and
// the vector must outlive the scan.
MemoFinder::MemoScan memosOf(const std::vector<dbm_record>& records)
{
    return [&records](size_t first, const std::function<bool(size_t, std::string_view)>& visit) {
        for (size_t i = first; i < records.size(); ++i)
            if (!visit(i, memoOf(records[i])))
                return;
    };
}

// The prompt lambda turns Cancel into nullopt and any other answer into the typed string.
constexpr const char* Cancel = nullptr;   // the dialog is cancelled
constexpr const char* NotAsked = "";      // placeholder for steps that must not ask

// Each Step describes one call to MemoFinder::run and the outcome and saved state expected after
// it.
struct Step {
    const char* what;
    bool next;
    const char* answer;        // the keyword typed, Cancel, or ignored when the step does not ask
    // Whether run must call the prompt; the loop also checks that it is called exactly once in
    // that case.
    bool asked;
    int index;                 // the matching record, -1 for none
    // Worked example: Find "plan" matches index 0 and leaves pos at 1, one past the match, which
    // is where Find Next resumes.
    int32_t pos;               // the saved position afterwards
    const char* keyword;       // the saved keyword afterwards
    // Memos changed before the step (another user's Add Memo meanwhile): record index and text.
    std::vector<std::pair<size_t, std::string>> changes = {};
};

}  // namespace

// One user's session: every step starts from the state the step before left.
TEST(VersionViewFind, SequenceOfFindAndFindNext)
{
    std::vector<dbm_record> records{
        version(11, "draft plan for spring"), version(12, "final report"), version(13, "plan review"),
        version(14, "Plan B"), version(15, "notes"),
    };
    // One byte over MaxKeywordBytes, so the last step expects the keyword to be refused.
    const std::string tooLong(FindState::MaxKeywordBytes + 1, 'p');

    // Trace of steps 3 to 5: "plan" first matches index 0 (pos 1). Find Next skips "final report"
    // and matches index 2 (pos 3). From pos 3, "Plan B" and "notes" do not contain lowercase
    // "plan", so there is no match and pos stays 3.
    const Step steps[] = {
        {"Find Next without a keyword asks; cancelled", true, Cancel, true, -1, 0, ""},
        {"Find Next with an empty keyword searches nothing", true, "", true, -1, 0, ""},
        {"Find searches from the first record", false, "plan", true, 0, 1, "plan"},
        {"Find Next goes on with the saved keyword", true, NotAsked, false, 2, 3, "plan"},
        {"case counts: 'Plan B' is no match", true, NotAsked, false, -1, 3, "plan"},
        {"no wrap-around although earlier records match", true, NotAsked, false, -1, 3, "plan"},
        {"Find starts again at the first record", false, "Plan", true, 3, 4, "Plan"},
        {"a failed Find replaces the keyword and keeps the position", false, "urgent", true, -1, 4, "urgent"},
        {"so Find Next searches the new keyword from the old position", true, NotAsked, false, 4, 5, "urgent",
         {{1, "urgent fix"}, {4, "urgent notes"}}},
        {"past the last record nothing is searched", true, NotAsked, false, -1, 5, "urgent"},
        {"a cancelled Find keeps the keyword", false, Cancel, true, -1, 5, "urgent"},
        {"an empty Find keeps the keyword", false, "", true, -1, 5, "urgent"},
        {"Find finds the earlier match now", false, "urgent", true, 1, 2, "urgent"},
        {"and Find Next the later one", true, NotAsked, false, 4, 5, "urgent"},
        {"a keyword longer than the state holds is not taken", false, tooLong.c_str(), true, -1, 5, "urgent"},
    };

    // A single state is carried through all steps, so each expectation depends on what the earlier
    // steps left.
    FindState state;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Memos are changed before the run, so the listing and the scan both see the new text.
        for (const auto& [index, memo] : step.changes)
            std::strncpy(records[index].memo, memo.c_str(), sizeof records[index].memo - 1);
        int askedTimes = 0;
        // The entries are rebuilt on every step, so the listing matches the memos as they are now.
        const MemoFinder::Outcome out = MemoFinder::run(state, entriesOf(records), memosOf(records), step.next,
                                                        [&]() -> std::optional<std::string> {
            ++askedTimes;
            if (!step.answer)
                return std::nullopt;
            return std::string(step.answer);
        });
        EXPECT_EQ(out.asked, step.asked);
        EXPECT_EQ(askedTimes, step.asked ? 1 : 0);
        EXPECT_EQ(out.index, step.index);
        if (step.index >= 0) {
            // The id is only compared when a match is expected, because index -1 has no record.
            EXPECT_EQ(out.id, records[static_cast<size_t>(step.index)].id);
        }
        EXPECT_EQ(state.pos, step.pos);
        EXPECT_EQ(state.keyword, step.keyword);
    }
}

TEST(VersionViewFind, KindsKeepSeparateStatesAndClearIndependently)
{
    FindStates states;
    // FindState is built as {pos, keyword}.
    states.of(RepositoryKind::Version) = FindState{3, "plan"};
    states.of(RepositoryKind::Baseline) = FindState{1, "release notes"};

    // Clearing one kind resets its pos to 0 and its keyword to empty, and leaves the other kind as
    // it was.
    states.clear(RepositoryKind::Version);
    EXPECT_EQ(states.of(RepositoryKind::Version).pos, 0);
    EXPECT_EQ(states.of(RepositoryKind::Version).keyword, "");
    EXPECT_EQ(states.of(RepositoryKind::Baseline).pos, 1);
    EXPECT_EQ(states.of(RepositoryKind::Baseline).keyword, "release notes");

    // clearAll resets every kind, including the one that was not cleared before.
    states.clearAll();
    EXPECT_EQ(states.of(RepositoryKind::Baseline).keyword, "");
}

TEST(VersionViewFind, MatchesBytesOfTheWholeMemoOnly)
{
    dbm_record r = version(1, "");
    // Fills the memo with 'a' and puts 'z' at the last text byte, so "az" sits at the very end of
    // what memoOf sees. "z\n" needs a byte after the z, and there is none.
    std::memset(r.memo, 'a', sizeof r.memo - 1);   // a memo filling its field
    r.memo[sizeof r.memo - 2] = 'z';
    EXPECT_TRUE(MemoFinder::memoContains(memoOf(r), "az"));
    EXPECT_FALSE(MemoFinder::memoContains(memoOf(r), "z\n"));
    const dbm_record utf = version(2, "Gr\xC3\xBC\xC3\x9F" "e");
    // Multi-byte text is matched as raw bytes.
    EXPECT_TRUE(MemoFinder::memoContains(memoOf(utf), "\xC3\xBC\xC3\x9F"));
    // Matching is case-sensitive, so an upper-case keyword misses lower-case text.
    EXPECT_FALSE(MemoFinder::memoContains(memoOf(utf), "GR"));
}
