// Check-ins and moves killed at the revision counter step never hand out one number twice.
#include "FileCheckIn.h"
#include "RevisionCounter.h"
#include "TempDir.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Every revision number in a store's index file, deleted records included, with its record.
void collectRevisions(const std::string& base, std::multimap<int32_t, std::string>& revisions)
{
    // After the DBM_HEADER_SIZE header the index is fixed-size records, and the loop condition
    // skips a trailing partial record. Each record adds its revision with the store and record id,
    // so a repeated number shows up as two entries under one key.
    const std::string cir = readFileBytes(base + ".cir");
    for (size_t offset = DBM_HEADER_SIZE; offset + DBM_RECORD_SIZE <= cir.size(); offset += DBM_RECORD_SIZE) {
        const dbm_record r = dbm_decode_record(reinterpret_cast<const unsigned char*>(cir.data() + offset));
        revisions.emplace(r.revision_id, base + " id " + std::to_string(r.id));
    }
}

// Where a child dies: killed from outside at a random moment, or by itself right after the store
// call that used a number, before the hand-out of that number ends.
enum class Death { Outside, AfterStoreCall };

}  // namespace

TEST(RevisionKill, CheckInsAndMovesKilledAtTheCounterStepNeverRepeatANumber)
{
    TempDir dir;
    const std::string counterPath = dir.file("globalid");
    const std::string source = dir.file("work");
    const std::string target = dir.file("archive");
    const std::string document = dir.file("report.doc");
    ASSERT_TRUE(writeFileBytes(document, std::string(4096, 'r')));
    ASSERT_EQ(create_global_id(counterPath, {}).error, 0);

    // A fresh seed each run; SCOPED_TRACE prints it with any failure, so the same deaths and
    // delays can be replayed.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    constexpr int TRIALS = 200;
    for (int trial = 0; trial < TRIALS; ++trial) {
        // Even trials die by themselves right after a store call; odd trials are killed by the
        // parent after a random delay.
        const Death death = trial % 2 == 0 ? Death::AfterStoreCall : Death::Outside;
        // Steps alternate between checking the document in on even steps and moving the newest
        // record on odd steps; dieAt picks which of the first six steps ends in the self-kill.
        const int dieAt = static_cast<int>(random() % 6);   // which store call dies
        // The child writes one byte once the store and the document are open, so an outside kill
        // lands in the loop and not in the setup.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            mylib_dbm store(source.c_str());
            if (!store.is_open())
                ::_exit(2);
            CheckInFile file;
            if (!file.open(document))
                ::_exit(3);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(7);
            // The loop has no exit. The child ends only by SIGKILL, or by _exit on a failed step,
            // which the parent reports as stopping on its own.
            for (int step = 0;; ++step) {
                const bool dies = death == Death::AfterStoreCall && step == dieAt;
                if (step % 2 == 0) {
                    // The check-in path both programs use, dying inside its counter step.
                    if (dies) {
                        // Stores a record with the handed-out number, then dies inside the
                        // callback, so the number is used but with_revision_counter never returns.
                        with_revision_counter(counterPath, [&](int32_t& revision) {
                            dbm_record out;
                            store.appendfile(file.fd(), file.size(), "report.doc", "", &out, revision);
                            ::raise(SIGKILL);
                            return 0;
                        });
                    }
                    if (append_checked_in_file(store, counterPath, file, file.size(), "report.doc", "").status !=
                        CheckInAppendStatus::Ok)
                        ::_exit(4);
                    continue;
                }
                dbm_header header;
                if (store.readheader(header) != DBM_OK)
                    ::_exit(5);
                const int rc = with_revision_counter(counterPath, [&](int32_t& revision) {
                    // Moves the newest record to the target under a fresh number; when dies is
                    // set, the kill comes after the move and before the callback returns.
                    const int moved = store.move(header.last_id, target.c_str(), revision);
                    if (dies)
                        ::raise(SIGKILL);
                    return moved;
                });
                if (rc != DBM_OK)
                    ::_exit(6);
            }
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "trial " << trial << ": the child did not start";
        ::close(ready[0]);
        if (death == Death::Outside) {
            // Up to 3 ms, so the child may die before its first step or after many.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An exit code instead of a signal means a step failed, and the code tells which.
        ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << ": the child stopped on its own, status "
                                         << WEXITSTATUS(status);
    }

    std::multimap<int32_t, std::string> revisions;
    collectRevisions(source, revisions);
    collectRevisions(target, revisions);
    // More records than trials shows that the runs made progress.
    ASSERT_GT(revisions.size(), static_cast<size_t>(TRIALS));
    int32_t counter = 0;
    ASSERT_EQ(ReadGlobalId(counterPath, counter), 0);
    // The multimap is ordered by revision, so equal numbers are neighbours. Each number must be
    // positive, below the counter now on disk, and held by only one record across both stores,
    // deleted records included.
    for (auto it = revisions.begin(); it != revisions.end(); ++it) {
        EXPECT_GT(it->first, 0) << it->second;
        EXPECT_LT(it->first, counter) << it->second;
        auto next = std::next(it);
        if (next != revisions.end() && next->first == it->first)
            ADD_FAILURE() << "revision " << it->first << " is held by " << it->second << " and " << next->second;
    }
}
