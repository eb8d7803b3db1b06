// Fuzz target of watch.list: a fuzzed list is read and tested for modified files, a file is
// added, refreshed and removed, and every line the change does not concern stays byte for byte.
//
// Input: a selector byte, then the list.
#include "FuzzSupport.h"
#include "WatchList.h"

#include <sys/stat.h>

void fuzz::writeSeeds(const SeedSink& add)
{
    Sandbox& box = Sandbox::get();
    box.reset();
    box.write("a.txt", "a");
    box.write("b.doc", "b");
    const std::string list = box.path("watch.list");
    add(std::string(1, '\0'));
    add_to_watch_list(list, box.path("a.txt"));
    add(std::string(1, '\1') + box.read("watch.list"));
    add_to_watch_list(list, box.path("b.doc"));
    add(std::string(1, '\2') + box.read("watch.list") + "/old/file.txt|-5\r\nno time|\r\n");
    box.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    box.write("a.txt", "a");
    fuzz::Input in(data, size);
    const uint8_t selector = in.byte();
    const std::string before = in.rest();
    box.write("watch.list", before);
    const std::string list = box.path("watch.list");

    const std::vector<WatchEntry> entries = read_watch_list(list);
    FUZZ_CHECK(entries.size() <= fuzz::rawLines(before).size(), "more entries than lines");
    for (const WatchEntry& entry : entries) {
        FUZZ_CHECK(!entry.path.empty() && entry.path.find_first_of("|\n") == std::string::npos,
                   "an entry's path is empty or holds a bar or a line break");
        FUZZ_CHECK(entry.has_time || entry.time == 0, "an entry without a time has one");
        watch_entry_modified(entry);   // only looks at the file
    }
    FUZZ_CHECK(box.read("watch.list") == before, "reading the list changed it");

    // Adding a file that exists: old bytes in front, its line last, or refused when listed.
    const std::string file = box.path("a.txt");
    const WatchListAdd added = add_to_watch_list(list, file);
    const std::string afterAdd = box.read("watch.list");
    bool listed = false;
    for (const WatchEntry& entry : entries)
        listed = listed || entry.path == file;
    FUZZ_CHECK(added == (listed ? WatchListAdd::Listed : WatchListAdd::Added),
               "adding a file gave " + std::to_string(static_cast<int>(added)));
    if (added == WatchListAdd::Added) {
        FUZZ_CHECK(afterAdd.compare(0, before.size(), before) == 0, "adding a file changed the lines before it");
        const std::vector<WatchEntry> now = read_watch_list(list);
        FUZZ_CHECK(!now.empty() && now.back().path == file && now.back().has_time, "the added file is not last");
    } else {
        FUZZ_CHECK(afterAdd == before, "a refused addition changed the list");
    }

    // Refreshing after a check-in: only that file's lines change.
    struct stat st;
    ::stat(file.c_str(), &st);
    const std::vector<WatchEntry> beforeRefresh = read_watch_list(list);
    const int refreshed = refresh_watch_list_entry(list, file, static_cast<int64_t>(st.st_mtim.tv_sec) + 1);
    FUZZ_CHECK(refreshed >= 0, "refreshing an entry failed");
    const std::string afterRefresh = box.read("watch.list");
    if (refreshed == 0) {
        FUZZ_CHECK(afterRefresh == afterAdd, "refreshing changed a list it left alone");
    } else {
        // The other files keep their order; the file's one line, with its current time, comes last.
        auto othersOf = [&](const std::vector<WatchEntry>& all) {
            std::vector<std::string> paths;
            for (const WatchEntry& entry : all) {
                if (entry.path != file)
                    paths.push_back(entry.path + "|" + std::to_string(entry.time));
            }
            return paths;
        };
        const std::vector<WatchEntry> after = read_watch_list(list);
        FUZZ_CHECK(othersOf(after) == othersOf(beforeRefresh), "refreshing one file changed the lines of others");
        FUZZ_CHECK(!after.empty() && after.back().path == file && after.back().has_time &&
                       after.back().time == static_cast<int64_t>(st.st_mtim.tv_sec),
                   "the refreshed file's line is not last with its current time");
        size_t lines = 0;
        for (const WatchEntry& entry : after)
            lines += entry.path == file ? 1 : 0;
        FUZZ_CHECK(lines == 1, "the refreshed file is listed more than once");
    }
    std::vector<std::string> dropped;

    // Removing one listed path: exactly its lines go.
    const std::vector<WatchEntry> now = read_watch_list(list);
    if (!now.empty()) {
        const std::string gone = now[selector % now.size()].path;
        FUZZ_CHECK(remove_from_watch_list(list, gone) == 0, "removing a file failed");
        FUZZ_CHECK(fuzz::isLinesRemoved(afterRefresh, box.read("watch.list"), dropped) && !dropped.empty(),
                   "removing a file changed more than whole lines");
        for (const WatchEntry& entry : read_watch_list(list))
            FUZZ_CHECK(entry.path != gone, "a removed file is still listed");
    }
    box.expectOnly({"watch.list", "watch.list.lck", "a.txt"});
    return 0;
}
