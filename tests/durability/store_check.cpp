// Checks a store after check-ins by several workers: it opens undamaged, its header agrees with
// its files, and every check-in a worker reported ("OK tag number id revision" lines on standard
// input) is there with all of its bytes and nothing else is. Prints what it found; exit 0 when
// all holds.
#include "WorkerFiles.h"
#include "mylib_dbm.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_check BASE LARGEST < reported\n");
        return 2;
    }
    const std::string base = argv[1];
    // std::atol yields 0 for a non-number, so a bad LARGEST is not rejected here. The value is
    // only passed to worker_file_bytes to rebuild the bytes a worker is expected to have checked
    // in.
    const size_t largest = static_cast<size_t>(std::atol(argv[2]));
    int faults = 0;
    // Each check reports its fault and counts it, so one run lists every fault it finds instead of
    // stopping at the first.
    auto fault = [&faults](const std::string& text) {
        std::printf("FAULT %s\n", text.c_str());
        ++faults;
    };

    mylib_dbm store(base.c_str());
    if (!store.is_open()) {
        fault("the store does not open");
        // Nothing further can be read without an open store, so the run ends at once with status
        // 1.
        return 1;
    }
    std::vector<dbm_record> records;
    // If fetching fails, the later checks still run on whatever records holds.
    if (store.fetchrecord(records) != DBM_OK)
        fault("the records cannot be read");
    if (store.write_status() != DBM_OK)
        fault("the store is damaged");
    dbm_header header;
    struct stat data;
    // The data file is BASE plus ".cag"; its size on disk is compared with the header just below.
    if (store.readheader(header) != DBM_OK || ::stat((base + ".cag").c_str(), &data) != 0) {
        fault("the header or the data file cannot be read");
        return 1;
    }
    // The check requires last_id to equal the number of records, so a store whose ids skip any
    // number fails it. For example, three versions must give count 3 and last id 3.
    if (header.last_id != static_cast<int32_t>(records.size()) || header.count != records.size())
        fault("the header counts " + std::to_string(header.count) + " versions, last id " +
              std::to_string(header.last_id) + ", the index holds " + std::to_string(records.size()));
    if (header.data_size != data.st_size)
        fault("the header's data size " + std::to_string(header.data_size) + " is not the data file's " +
              std::to_string(data.st_size));
    // Versions must lie back to back in the data file, in index order, starting at 0. For example,
    // lengths 10 and 5 must start at 0 and 10, leaving end at 15. The sum is taken in 64 bits.
    int64_t end = 0;
    for (const dbm_record& r : records) {
        if (r.start != end)
            fault("version " + std::to_string(r.id) + " starts at " + std::to_string(r.start) + ", not " +
                  std::to_string(end));
        end = int64_t{r.start} + r.len;
    }

    // Each id is mapped to its record; a duplicate id keeps the later record. The pointers stay
    // valid because records is not changed after this point.
    std::map<int32_t, const dbm_record*> byId;
    for (const dbm_record& r : records)
        byId[r.id] = &r;
    std::set<int32_t> reportedIds;
    std::map<int, std::set<int32_t>> revisionsOfTag;
    std::string line;
    size_t reported = 0;
    // Any line that does not parse as five fields with "OK" first is skipped and not counted as
    // reported.
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string ok;
        int tag = 0, number = 0;
        int32_t id = 0, revision = 0;
        if (!(in >> ok >> tag >> number >> id >> revision) || ok != "OK")
            continue;
        ++reported;
        // An id reported twice is flagged, but the line is still checked and counted.
        if (!reportedIds.insert(id).second)
            fault("id " + std::to_string(id) + " was reported twice");
        const auto it = byId.find(id);
        if (it == byId.end()) {
            fault("reported check-in " + std::to_string(tag) + "-" + std::to_string(number) + " (id " +
                  std::to_string(id) + ") is lost");
            continue;
        }
        const dbm_record& r = *it->second;
        // The stored name must be exactly the one worker_file_name builds for this tag and number,
        // and the stored revision must match the reported one.
        if (std::string(r.fname) != worker_file_name(tag, number) || r.revision_id != revision)
            fault("id " + std::to_string(id) + " holds " + r.fname + ", not check-in " + std::to_string(tag) + "-" +
                  std::to_string(number));
        std::vector<char> bytes;
        // The stored bytes are read back by offset and length and compared whole with the content
        // regenerated for that check-in.
        if (store.getdata(bytes, r.start, r.len) != DBM_OK ||
            std::string(bytes.begin(), bytes.end()) != worker_file_bytes(tag, number, largest))
            fault("the bytes of check-in " + std::to_string(tag) + "-" + std::to_string(number) + " are wrong");
    }
    // Reported ids are each found and are distinct. So equal counts also mean no stored version
    // went unreported.
    if (reported != records.size())
        fault(std::to_string(records.size()) + " versions stored, " + std::to_string(reported) + " reported");
    std::printf("%zu check-ins reported, %zu versions stored, %d faults\n", reported, records.size(), faults);
    // Exit 0 only with no fault, 1 otherwise; 2 is kept for a usage error.
    return faults == 0 ? 0 : 1;
}
