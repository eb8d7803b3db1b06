// A damaged revision counter repaired at a program's start from the numbers the listed stores hold.
#include "CounterRepair.h"
#include "TempHome.h"
#include "Unprivileged.h"
#include "durable_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string le(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
}

// What went wrong, empty when nothing did, when a start without the rights of root that cannot
// read the stores is expected to leave the damaged counter as it is, to fail with `error` and say
// `told` after "cannot be repaired! ", and to hand out no number until a start repairs it.
std::string refused_repair(const TempHome& home, int error, const std::string& told)
{
    return run_unprivileged([&]() -> std::string {
        const CounterStart start = start_revision_counter(home.home());
        if (start.error != error || !start.damaged)
            return "the start gave error " + std::to_string(start.error);
        const CounterNotice notice = counter_start_notice(start);
        if (!notice.error || notice.text != "The revision counter is damaged and cannot be repaired! " + told)
            return "the start told: " + notice.text;
        bool ran = false;
        const int rc = with_revision_counter(home.globalId(), [&](int32_t&) {
            ran = true;
            return 0;
        });
        if (ran || counter_failure_text(rc) != "The revision counter is damaged: it is repaired at a start that "
                                               "can read every listed database!")
            return "a number was handed out, or the refusal said: " + counter_failure_text(rc);
        return {};
    });
}

// Versions up to revision 90 spread over the default database and a listed one, the highest held
// by a version deleted since, which keeps its number in its store.
class CounterRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        docs = home.makeDatabase("Docs");
        ASSERT_TRUE(home.writeConf("database.list", "Docs|" + docs + "|\r\n"));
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

    EXPECT_EQ(refused_repair(home, EACCES,
                             "The store " + docs + "/baseline/final of the database Docs cannot be read: Permission "
                             "denied. Make it readable, or remove the database from the database list, then start "
                             "again."),
              "");
    EXPECT_EQ(readFileBytes(home.globalId()), le(0));
}

// A listed database that cannot be reached (its disk not mounted, its folder gone or closed to
// the user) may hold the highest revisions: the repair stops and names it rather than going on
// below them, and goes on past them once the database can be read again.
TEST_F(CounterRepair, ADatabaseThatCannotBeReadStopsTheRepairUntilItCanBe)
{
    const std::string extra = home.makeFolder("extra");
    const std::string note = home.outside("note.txt");
    ASSERT_TRUE(writeFileBytes(note, "not a database"));
    ASSERT_EQ(::symlink(home.outside("unmounted/baseline").c_str(), (extra + "/baseline").c_str()), 0);
    const std::string list = "Docs|" + docs + "|\r\n";
    // The store holding the highest revision kept on another disk, reached through a link.
    const std::string disk = home.makeFolder("disk");
    const std::string finalIndex = repository_base_path(docs, RepositoryKind::Baseline, "final") + ".cir";
    ASSERT_EQ(::rename(finalIndex.c_str(), (disk + "/final.cir").c_str()), 0);
    ASSERT_EQ(::symlink((disk + "/final.cir").c_str(), finalIndex.c_str()), 0);
    ASSERT_EQ(::chmod(home.outside().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(home.globalId().c_str(), 0666), 0);
    const std::string away = home.outside("away");
    auto moveAway = [&](const std::string& folder) {
        return [&, folder] { return ::rename(folder.c_str(), away.c_str()) == 0; };
    };
    auto moveBack = [&](const std::string& folder) {
        return [&, folder] { return ::rename(away.c_str(), folder.c_str()) == 0; };
    };
    auto chmodTo = [](const std::string& path, mode_t mode) {
        return [path, mode] { return ::chmod(path.c_str(), mode) == 0; };
    };
    auto listing = [&](const std::string& text) {
        return [&, text] { return home.writeConf("database.list", text); };
    };
    const std::string untilReadable = ". Make it readable, or remove it from the database list, then start again.";

    struct Case {
        const char* what;
        std::function<bool()> make;
        std::function<bool()> undo;
        int error;
        std::string told;   // after "cannot be repaired! "
    } cases[] = {
        {"a listed folder that is gone, as on a disk not mounted", moveAway(docs), moveBack(docs), ENOENT,
         "The database Docs in " + docs + " cannot be read: No such file or directory" + untilReadable},
        {"a listed folder that cannot be listed", chmodTo(docs, 0), chmodTo(docs, 0755), EACCES,
         "The database Docs in " + docs + " cannot be read: Permission denied" + untilReadable},
        {"a baseline folder that can be listed but not searched", chmodTo(docs + "/baseline", 0444),
         chmodTo(docs + "/baseline", 0755), EACCES,
         "The folder " + docs + "/baseline of the database Docs cannot be read: Permission denied. Make it "
                                "readable, or remove the database from the database list, then start again."},
        {"a listed path that is not a folder", listing(list + "Note|" + note + "|\r\n"), listing(list), ENOTDIR,
         "The database Note in " + note + " cannot be read: Not a directory" + untilReadable},
        {"a baseline folder that leads nowhere", listing(list + "Extra|" + extra + "|\r\n"), listing(list), ENOENT,
         "The folder " + extra + "/baseline of the database Extra cannot be read: No such file or directory. "
                                 "Make it readable, or remove the database from the database list, then start again."},
        {"a store whose link leads to a disk not mounted", moveAway(disk), moveBack(disk), ENOENT,
         "The store " + docs + "/baseline/final of the database Docs cannot be read: No such file or directory. "
                               "Make it readable, or remove the database from the database list, then start again."},
        {"the default database gone", moveAway(home.data()), moveBack(home.data()), ENOENT,
         "The default database in " + home.data() +
             " cannot be read: No such file or directory. Make it readable, then start again."},
        {"a database list that cannot be read", chmodTo(home.conf("database.list"), 0),
         chmodTo(home.conf("database.list"), 0644), EACCES,
         "The database list " + home.conf("database.list") +
             " cannot be read: Permission denied. Make it readable, then start again."},
        // A device is never read as a list: one may never end, and /dev/null would hide every
        // listed database from the repair.
        {"a database list that leads to a device",
         [&] {
             return ::unlink(home.conf("database.list").c_str()) == 0 &&
                    ::symlink("/dev/null", home.conf("database.list").c_str()) == 0;
         },
         [&] { return ::unlink(home.conf("database.list").c_str()) == 0 && home.writeConf("database.list", list); },
         kNotRegularFile,
         "The database list " + home.conf("database.list") +
             " cannot be read: not a regular file. Make it readable, then start again."},
        // Nor is a pipe, which no one may write to and would read as an empty list.
        {"a database list that is a pipe",
         [&] {
             return ::unlink(home.conf("database.list").c_str()) == 0 &&
                    ::mkfifo(home.conf("database.list").c_str(), 0600) == 0;
         },
         [&] { return ::unlink(home.conf("database.list").c_str()) == 0 && home.writeConf("database.list", list); },
         kNotRegularFile,
         "The database list " + home.conf("database.list") +
             " cannot be read: not a regular file. Make it readable, then start again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFileBytes(home.globalId(), le(0)));
        ASSERT_TRUE(c.make());
        EXPECT_EQ(refused_repair(home, c.error, c.told), "");
        EXPECT_EQ(readFileBytes(home.globalId()), le(0));

        // Once it can be read again, the next start goes on past what it holds.
        ASSERT_TRUE(c.undo());
        const CounterStart start = start_revision_counter(home.home());
        EXPECT_EQ(start.error, 0);
        EXPECT_EQ(start.counter, 91);
    }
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
