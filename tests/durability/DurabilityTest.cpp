// What a check-in leaves on disk: the order of its writes and syncs, and what survives a crash at
// any point of a run of check-ins by two processes at once.
#include "IoLog.h"
#include "IoLogFormat.h"
#include "ProcessRun.h"
#include "TempDir.h"
#include "TempHome.h"
#include "WorkerFiles.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kRepository = "Shared";

struct Success {
    int tag = 0;
    int number = 0;
    int id = 0;
    int revision = 0;
};

Success parse_success(const std::string& line)
{
    Success s;
    std::istringstream in(line);
    std::string ok;
    in >> ok >> s.tag >> s.number >> s.id >> s.revision;
    return s;
}

// Runs one checkin_worker per tag at once, each recorded by the preload library into `log`;
// true when all of them ended with 0.
bool run_recorded_workers(const TempHome& home, const std::string& sources, const std::vector<int>& tags, int count,
                          size_t largest, const std::string& log)
{
    std::vector<pid_t> pids;
    for (int tag : tags) {
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            for (const std::string& entry : io_log_environment(log, home.root())) {
                const size_t eq = entry.find('=');
                ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
            }
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            execProgram({CHECKIN_WORKER_BINARY, home.root(), home.data(), kRepository, sources, std::to_string(tag),
                         std::to_string(count), std::to_string(largest)});
        }
        pids.push_back(pid);
    }
    return allExitedCleanly(pids);
}

// Every regular file under `folder`, path -> bytes.
void snapshot(const std::string& folder, std::map<std::string, std::string>& out)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            snapshot(path, out);
        else if (S_ISREG(st.st_mode))
            out[path] = readFileBytes(path);
    }
    ::closedir(dir);
}

bool is_store_file(const std::string& path, const char* extension)
{
    return path.ends_with(std::string("/") + kRepository + extension);
}

int32_t counter_of(const std::string& bytes)
{
    if (bytes.size() != 4)
        return -1;
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int32_t>(u);
}

}  // namespace

// Each step of a check-in reaches the disk before the next one relies on it: the counter past
// the revision before the revision is used, the data before the record naming it, the record
// before the header counting it, the header before success is reported.
TEST(Durability, CheckInWritesAndSyncsInOrder)
{
    TempHome home;
    TempDir sources;
    TempDir logDir;
    const std::string log = logDir.file("io.log");
    ASSERT_TRUE(run_recorded_workers(home, sources.path(), {1}, 4, 70000, log));
    const std::vector<IoEvent> events = read_io_log(log);
    ASSERT_FALSE(events.empty()) << "the preload library recorded nothing";

    const std::string counter = home.globalId();
    size_t begin = 0;
    int checked = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != IOLOG_MARK)
            continue;
        // The events of one check-in: those since the previous success.
        std::vector<std::string> steps;
        for (size_t k = begin; k < i; ++k) {
            const IoEvent& e = events[k];
            const bool data = is_store_file(e.path, ".cag");
            const bool index = is_store_file(e.path, ".cir");
            if (e.path == counter && e.kind == IOLOG_WRITE)
                steps.push_back("counter written");
            else if (e.path == counter && e.kind == IOLOG_SYNC)
                steps.push_back("counter synced");
            else if (data && e.kind == IOLOG_WRITE)
                steps.push_back("data written");
            else if (data && e.kind == IOLOG_SYNC)
                steps.push_back("data synced");
            else if (index && e.kind == IOLOG_WRITE && e.offset == 0 && e.len <= DBM_HEADER_SIZE)
                steps.push_back("header written");
            else if (index && e.kind == IOLOG_WRITE && e.offset >= static_cast<int64_t>(DBM_HEADER_SIZE))
                steps.push_back("record written");
            else if (index && e.kind == IOLOG_SYNC)
                steps.push_back("index synced");
        }
        // Several writes of one kind in a row (a large copy) count as one step.
        steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
        // The first check-in also makes the store, whose new header is synced on its own.
        if (checked == 0 && steps.size() > 2 && steps[0] == "header written" && steps[1] == "index synced")
            steps.erase(steps.begin(), steps.begin() + 2);
        const std::vector<std::string> expected = {"counter written", "counter synced", "data written",
                                                   "data synced",     "record written", "index synced",
                                                   "header written",  "index synced"};
        EXPECT_EQ(steps, expected) << "check-in " << checked;
        ++checked;
        begin = i + 1;
    }
    EXPECT_EQ(checked, 4);
}

// A crash at any point of two processes' check-ins, with only synced bytes and synced names
// left: the store opens without damage, every check-in that was reported done is there with all
// of its bytes, and no revision number is stored twice or can be handed out again.
TEST(Durability, EveryReportedCheckInSurvivesACrashAtAnyPoint)
{
    TempHome home;
    TempDir sources;
    TempDir logDir;
    const std::string log = logDir.file("io.log");
    std::map<std::string, std::string> before;
    snapshot(home.root(), before);
    constexpr size_t kLargest = 30000;
    ASSERT_TRUE(run_recorded_workers(home, sources.path(), {1, 2}, 12, kLargest, log));
    const std::vector<IoEvent> events = read_io_log(log);
    ASSERT_FALSE(events.empty()) << "the preload library recorded nothing";

    std::mt19937 random(28);
    std::uniform_int_distribution<size_t> anywhere(0, events.size());
    for (int trial = 0; trial < 200; ++trial) {
        const size_t cut = trial == 0 ? events.size() : anywhere(random);
        SCOPED_TRACE("crash after event " + std::to_string(cut) + " of " + std::to_string(events.size()));
        std::vector<Success> reported;
        for (size_t i = 0; i < cut; ++i) {
            if (events[i].kind == IOLOG_MARK)
                reported.push_back(parse_success(events[i].data));
        }
        if (trial == 0) {
            ASSERT_EQ(reported.size(), 24u);
        }

        TempDir after;
        const std::string root = after.file("home");
        for (const auto& [path, bytes] : files_after_crash(before, events, cut)) {
            const std::string target = root + path.substr(home.root().size());
            std::filesystem::create_directories(target.substr(0, target.rfind('/')));
            ASSERT_TRUE(writeFileBytes(target, bytes));
        }
        const std::string counterBytes = readFileBytes(root + "/conf/globalid");
        const int32_t counter = counter_of(counterBytes);
        const std::string base = root + "/data/" + kRepository;
        if (!fileExists(base + ".cir")) {
            ASSERT_TRUE(reported.empty());
            continue;
        }
        mylib_dbm store(base.c_str());
        ASSERT_TRUE(store.is_open());
        ASSERT_EQ(store.write_status(), DBM_OK) << "the store was left damaged";
        std::vector<dbm_record> records;
        ASSERT_EQ(store.fetchrecord(records), DBM_OK);
        ASSERT_EQ(store.write_status(), DBM_OK) << "the store was left damaged";

        std::set<int32_t> revisions;
        for (const dbm_record& r : records) {
            EXPECT_TRUE(revisions.insert(r.revision_id).second) << "revision " << r.revision_id << " stored twice";
            EXPECT_LT(r.revision_id, counter) << "the counter would hand out revision " << r.revision_id << " again";
        }
        for (const Success& s : reported) {
            const auto it = std::find_if(records.begin(), records.end(), [&](const dbm_record& r) { return r.id == s.id; });
            ASSERT_NE(it, records.end()) << "reported check-in " << s.tag << "-" << s.number << " is lost";
            EXPECT_EQ(it->revision_id, s.revision);
            EXPECT_EQ(std::string(it->fname), worker_file_name(s.tag, s.number));
            std::vector<char> bytes;
            ASSERT_EQ(store.getdata(bytes, it->start, it->len), DBM_OK);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), worker_file_bytes(s.tag, s.number, kLargest))
                << "reported check-in " << s.tag << "-" << s.number << " lost bytes";
        }
    }
}
