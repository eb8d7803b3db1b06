// Opening and reading a file of the program's own, which is only ever a regular file: a pipe at
// its name is not waited on and a device (which may never end, as /dev/zero) is not read.
#pragma once
#include <cstddef>
#include <limits>
#include <string>
#include <sys/stat.h>

// Opens `path` for reading, with `extraFlags` (O_NOFOLLOW, say) added, without waiting for a
// pipe's writer. The descriptor, with `st` filled in; or -1 with errno set, to kNotRegularFile
// (durable_file.h) or EISDIR when what is there is not a regular file.
int open_regular_file(const std::string& path, struct stat& st, int extraFlags = 0);

// The whole of the regular file at `path` in `bytes`. 0, or an errno value: those of
// open_regular_file, EFBIG past `most` bytes (counted as they are read, so a file that grows
// meanwhile is bounded too). `bytes` is empty after a failure.
int read_regular_file(const std::string& path, std::string& bytes,
                      std::size_t most = std::numeric_limits<std::size_t>::max());
