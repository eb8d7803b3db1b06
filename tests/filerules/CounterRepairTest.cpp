// A damaged revision counter repaired at a program's start from the numbers the listed stores hold.
#include "CounterRepair.h"
#include "TempHome.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace {

std::string le(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
}

// Versions up to revision 90 spread over the default database and a listed one, the highest held
// by a version deleted since, which keeps its number in its store.
class CounterRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        docs = home.makeDatabase("Docs");
        ASSERT_TRUE(home.writeConf("database.list",
                                   "Docs|" + docs + "|\r\nGone|" + home.outside("gone") + "|\r\n"));
        add(7, home.data(), RepositoryKind::Version, "default");
        add(40, home.data(), RepositoryKind::Baseline, "release");
        const int32_t deleted = add(90, docs, RepositoryKind::Baseline, "final");
        mylib_dbm store(repository_base_path(docs, RepositoryKind::Baseline, "final").c_str());
        ASSERT_EQ(store.deleterecord(deleted), DBM_OK);
        store.close();
        add(60, docs, RepositoryKind::Version, "notes");
    }

    int32_t add(int32_t revision, const std::string& db, RepositoryKind kind, const std::string& repo)
    {
        home.setCounter(revision);
        return home.addVersion(db, kind, repo, "v" + std::to_string(revision) + ".txt", "bytes");
    }

    TempHome home;
    std::string docs;
};

}  // namespace

TEST_F(CounterRepair, ADamagedCounterGoesOnPastTheHighestStoredRevision)
{
    const char* const repaired = "The revision counter was damaged: it now goes on at 91, after the highest "
                                 "revision number stored.";
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"zero", le(0), le(91)},
        {"0x80000000", le(INT32_MIN), le(91)},
        {"0xFFFFFFFF", le(-1), le(91)},
        {"two bytes", std::string("\x05\x00", 2), le(91)},
        {"empty beside stored versions", "", le(91)},
        {"zero with bytes after it", le(0) + "tail", le(91) + "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFileBytes(home.globalId(), c.before));
        const CounterStart start = start_revision_counter(home.home());
        EXPECT_EQ(start.error, 0);
        EXPECT_TRUE(start.damaged);
        EXPECT_EQ(start.counter, 91);
        EXPECT_EQ(readFileBytes(home.globalId()), c.after);
        const CounterNotice notice = counter_start_notice(start);
        EXPECT_FALSE(notice.error);
        EXPECT_EQ(notice.text, repaired);

        // The next number handed out is the one past every stored version.
        int32_t given = 0;
        EXPECT_EQ(with_revision_counter(home.globalId(), [&](int32_t& counter) {
                      given = counter++;
                      return 0;
                  }),
                  0);
        EXPECT_EQ(given, 91);
    }
}

TEST_F(CounterRepair, AStoreThatCannotBeReadLeavesTheCounterDamagedAndHandsOutNothing)
{
    const std::string hidden = repository_base_path(docs, RepositoryKind::Baseline, "final") + ".cir";
    ASSERT_EQ(::chmod(hidden.c_str(), 0), 0);
    ASSERT_EQ(::chmod(home.outside().c_str(), 0777), 0);
    ASSERT_TRUE(writeFileBytes(home.globalId(), le(0)));
    ASSERT_EQ(::chmod(home.globalId().c_str(), 0666), 0);

    const std::string problems = run_unprivileged([&]() -> std::string {
        const CounterStart start = start_revision_counter(home.home());
        if (start.error != EACCES || !start.damaged)
            return "the start gave error " + std::to_string(start.error);
        const CounterNotice notice = counter_start_notice(start);
        if (!notice.error || notice.text != "The revision counter is damaged and cannot be repaired! Permission denied.")
            return "the start told: " + notice.text;
        bool ran = false;
        const int rc = with_revision_counter(home.globalId(), [&](int32_t&) {
            ran = true;
            return 0;
        });
        if (ran || counter_failure_text(rc) != "The revision counter is damaged: it is repaired when the program "
                                               "starts again!")
            return "a number was handed out, or the refusal said: " + counter_failure_text(rc);
        return {};
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(readFileBytes(home.globalId()), le(0));
}

// With no version stored anywhere, a damaged counter goes on at 1, and the user is told so
// without being pointed at a stored revision that is not there.
TEST(CounterRepairWithoutVersions, ADamagedCounterGoesOnAtOne)
{
    TempHome home;
    ASSERT_TRUE(writeFileBytes(home.globalId(), le(0)));
    const CounterStart start = start_revision_counter(home.home());
    EXPECT_EQ(start.error, 0);
    EXPECT_TRUE(start.damaged);
    EXPECT_EQ(start.counter, 1);
    EXPECT_EQ(readFileBytes(home.globalId()), le(1));
    EXPECT_EQ(counter_start_notice(start).text,
              "The revision counter was damaged: it now goes on at 1, as no version is stored.");
}
