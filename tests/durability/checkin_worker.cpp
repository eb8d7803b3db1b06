// Checks files into one repository one after another, as the check-in program does, and tells
// each success on standard output (and to a file-call log, when one records this process) as
// "OK <tag> <number> <id> <revision>" the moment the check-in reports it.
#include "CheckinCore.h"
#include "Home.h"
#include "WorkerFiles.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Creates or empties the file and writes it in one call; a short write or a failed close both
// count as failure, and close runs either way.
bool write_file(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // All seven arguments are required and positional.
    if (argc != 8) {
        std::fprintf(stderr, "usage: checkin_worker HOME DATABASE REPOSITORY SOURCES TAG COUNT LARGEST\n");
        return 2;
    }
    const Home home(argv[1]);
    const std::string sources = argv[4];
    const int tag = std::atoi(argv[5]);
    const int count = std::atoi(argv[6]);
    const size_t largest = static_cast<size_t>(std::atol(argv[7]));
    using Mark = void (*)(const char*);
    // Found only when the log library is preloaded; otherwise it is null and marking is skipped.
    const auto mark = reinterpret_cast<Mark>(::dlsym(RTLD_DEFAULT, "iolog_mark"));

    CheckinCore core(home);
    // The revision counter must exist before the first check-in.
    if (core.prepareRevisionCounter().error != 0) {
        std::fprintf(stderr, "checkin_worker: the revision counter cannot be made\n");
        return 1;
    }
    int refused = 0;
    for (int number = 0; number < count; ++number) {
        const std::string path = sources + "/" + worker_file_name(tag, number);
        // Each file's bytes depend only on tag and number, so a test can rebuild every version.
        if (!write_file(path, worker_file_bytes(tag, number, largest))) {
            std::fprintf(stderr, "checkin_worker: cannot write %s\n", path.c_str());
            return 1;
        }
        CheckinRequest request;
        request.dataBaseFolder = argv[2];
        request.repository = argv[3];
        request.filePath = path;
        request.addToWatchList = false;
        const CheckinResult result = core.checkIn(request);
        // A refused check-in is reported and the loop goes on; any refusal makes the exit status
        // 3.
        if (!result.ok()) {
            std::printf("REFUSED %d %d %s\n", tag, number, result.message.c_str());
            std::fflush(stdout);
            ++refused;
            continue;
        }
        char line[128];
        std::snprintf(line, sizeof line, "OK %d %d %d %d\n", tag, number, result.record.id,
                      result.record.revision_id);
        // The mark enters the log before the line is printed and after every file call that
        // check-in made, so a crash cut past it falls after a reported success.
        if (mark)
            mark(line);
        std::fputs(line, stdout);
        std::fflush(stdout);
        ::unlink(path.c_str());
    }
    // Returns 0 only when every check-in succeeded.
    return refused == 0 ? 0 : 3;
}
