// Timing, medians, store files and whole-file reads for the store benchmarks.
#include "BenchSupport.h"

#include "Home.h"
#include "RevisionCounter.h"
#include "mylib_dbm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

double seconds(const std::function<void()>& work)
{
    // The steady clock is used, so a change of the system time cannot bend the measure.
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // For an even count the upper of the two middle values is taken, so four times give the third
    // smallest; no times give 0.
    return times.empty() ? 0.0 : times[times.size() / 2];
}

namespace {

bool writeAll(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    // The file is closed even after a short write, and false comes back when either the write or
    // the close failed.
    return std::fclose(f) == 0 && written;
}

}  // namespace

bool writeStore(const std::string& base, int32_t versions, int32_t names)
{
    std::vector<unsigned char> cir(DBM_HEADER_SIZE + DBM_RECORD_SIZE * static_cast<size_t>(versions));
    dbm_header header;
    header.count = static_cast<uint32_t>(versions);
    header.last_id = versions;
    header.data_size = versions;
    dbm_encode_header(header, cir.data());
    dbm_record r;
    r.valid = 1;
    r.len = 1;
    std::snprintf(r.check_in_time, sizeof r.check_in_time, "10-17-2008 14:05:09");
    std::memset(r.memo, 'm', 2000);   // memos of nearly the whole field
    // Record k gets id k+1 and points at byte k of the data, one byte long, so k 2 reads the third
    // 'x' of the .cag file.
    for (int32_t k = 0; k < versions; ++k) {
        r.id = k + 1;
        r.start = k;
        r.revision_id = k + 1;
        // With names 3 the files run document-0, document-1, document-2, document-0 and so on;
        // names 0 or less gives each version its own name.
        std::snprintf(r.fname, sizeof r.fname, "document-%d.docx", names > 0 ? k % names : k);
        dbm_encode_record(r, cir.data() + DBM_HEADER_SIZE + DBM_RECORD_SIZE * static_cast<size_t>(k));
    }
    const std::string cag(static_cast<size_t>(versions), 'x');
    // The index is written before the data, and the data is not written when the index write
    // fails.
    return writeAll(base + ".cir", cir.data(), cir.size()) && writeAll(base + ".cag", cag.data(), cag.size());
}

bool readIntoMemory(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Each call takes fresh memory of the file's size, freed on return, so the bytes are not kept.
    std::unique_ptr<char[]> memory(new char[static_cast<size_t>(st.st_size)]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    ssize_t n;
    while (done < static_cast<size_t>(st.st_size) &&
           (n = ::read(fd, memory.get() + done, static_cast<size_t>(st.st_size) - done)) > 0)
        done += static_cast<size_t>(n);
    ::close(fd);
    // A read error or an early end stops the loop and gives false; an empty file gives true.
    return done == static_cast<size_t>(st.st_size);
}

std::string makeHomeFolder(const std::string& prefix, int32_t counter)
{
    std::string pattern = "/var/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the six X's in place with a unique suffix and makes the folder.
    if (!::mkdtemp(pattern.data()))
        return {};
    std::error_code ec;
    for (const char* sub : {"/home/conf", "/home/data/baseline", "/home/bin"})
        std::filesystem::create_directories(pattern + sub, ec);
    const std::string counterPath = Home(pattern + "/home").confFile("globalid");
    // A counter of 1 or less keeps what create_global_id made, and a higher one is then written
    // over it.
    if (ec || create_global_id(counterPath, {}).error != 0 || (counter > 1 && WriteGlobalId(counterPath, counter) != 0))
        return {};
    return pattern;
}

}  // namespace bench
