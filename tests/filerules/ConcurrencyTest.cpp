// Several processes at once on the counter and the watch list: no number twice, no line lost.
#include "ProcessRun.h"
#include "RevisionCounter.h"
#include "TempDir.h"
#include "WatchList.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs each job in its own forked process, all released at the same moment; true when every
// process ended with status 0.
bool run_together(const std::vector<std::function<int()>>& jobs)
{
    // Each child blocks reading the gate until every write end is closed. Each child closes its
    // own copy first, so that the parent's close is the last one and brings end of file to all of
    // them together.
    int gate[2];
    if (::pipe(gate) != 0)
        return false;
    std::vector<pid_t> pids;
    for (const auto& job : jobs) {
        pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            // Nothing is ever written to the pipe, so read returns 0 only once all writers are
            // closed; the loop also ends on an error.
            while (::read(gate[0], &c, 1) > 0) {
            }
            ::_exit(job());
        }
        pids.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);   // releases every job
    // allExitedCleanly waits for the children and checks their statuses.
    return allExitedCleanly(pids);
}

}  // namespace

// Each of two processes appends 1000 versions to one shared store, and each append takes its
// number from the shared counter file.
TEST(Concurrency, TwoProcessesNeverGetTheSameRevision)
{
    TempDir dir;
    const std::string counterPath = dir.file("globalid");
    const std::string base = dir.file("Shared");
    ASSERT_EQ(create_global_id(counterPath, {}).error, 0);
    {
        mylib_dbm store(base.c_str());   // created once, before both writers
        ASSERT_TRUE(store.is_open());
        store.close();
    }

    constexpr int PER_PROCESS = 1000;
    // The name is copied into the returned job because the job runs after this call returns. The
    // other captures are by reference, which a forked child still sees in its own copy of memory.
    auto job = [&](std::string name) {
        return [&, name]() {
            mylib_dbm store(base.c_str());
            if (!store.is_open())
                return 2;
            for (int i = 0; i < PER_PROCESS; ++i) {
                dbm_record record;
                // The counter file ends at 2001 after 2000 appends, so each call moves it on by
                // one, starting at 1.
                int rc = with_revision_counter(counterPath, [&](int32_t& c) {
                    return store.appendrecord(name.data(), static_cast<int64_t>(name.size()), name.c_str(), "",
                                              &record, c);
                });
                if (rc != 0)
                    return 3;
            }
            store.close();
            return 0;
        };
    };
    ASSERT_TRUE(run_together({job("a.doc"), job("b.doc")}));

    EXPECT_EQ(readFileBytes(counterPath), std::string("\xd1\x07\x00\x00", 4));   // 2001
    mylib_dbm store(base.c_str());
    std::vector<dbm_record> records;
    ASSERT_EQ(store.fetchrecord(records), DBM_OK);
    // All 2000 appends must be present, each with its own id and revision.
    ASSERT_EQ(records.size(), 2u * PER_PROCESS);
    std::set<int32_t> revisions, ids;
    for (const dbm_record& r : records) {
        revisions.insert(r.revision_id);
        ids.insert(r.id);
    }
    EXPECT_EQ(revisions.size(), 2u * PER_PROCESS);
    // 2000 distinct revisions with smallest 1 and largest 2000 can only be exactly 1 to 2000.
    EXPECT_EQ(*revisions.begin(), 1);
    EXPECT_EQ(*revisions.rbegin(), 2 * PER_PROCESS);
    EXPECT_EQ(ids.size(), 2u * PER_PROCESS);
    store.close();
}

// One process adds 100 paths while another removes 100 seeded lines, each written as the path
// followed by "|1" and CR LF.
TEST(Concurrency, AddingAndRemovingAtOnceLosesNoLine)
{
    TempDir dir;
    const std::string list = dir.file("watch.list");
    constexpr int N = 100;
    std::vector<std::string> added, removed;
    std::string seeded;
    for (int i = 0; i < N; ++i) {
        added.push_back(dir.file("add" + std::to_string(i) + ".doc"));
        // Each path to be added exists on disk before the processes start.
        ASSERT_TRUE(writeFileBytes(added.back(), "x"));
        removed.push_back(dir.file("old" + std::to_string(i) + ".doc"));
        seeded += removed.back() + "|1\r\n";
    }
    ASSERT_TRUE(writeFileBytes(list, seeded));

    ASSERT_TRUE(run_together({
        [&]() {
            for (const std::string& p : added)
                if (add_to_watch_list(list, p) != WatchListAdd::Added)
                    return 1;
            return 0;
        },
        [&]() {
            for (const std::string& p : removed)
                if (remove_from_watch_list(list, p) != 0)
                    return 1;
            return 0;
        },
    }));

    std::vector<std::string> paths;
    for (const WatchEntry& e : read_watch_list(list))
        paths.push_back(e.path);
    EXPECT_EQ(paths, added);   // every addition, in order, and none of the removed lines
}
