// Bringing written bytes and new or renamed names to stable storage.
#pragma once
#include <cstddef>
#include <string>

// Syncs a file's written bytes and its size (fdatasync); false with errno set when they may not
// be on disk. A file system that cannot sync at all (EINVAL) has nothing more durable to offer
// and is not an error.
bool sync_file(int fd);
// Writes all `size` bytes, going on after a signal or a short write; false with errno set.
bool write_all(int fd, const char* data, std::size_t size);
// Syncs the folder that holds names created or renamed in it, so they survive a crash; false
// with errno set. A folder the file system refuses to sync counts as synced.
bool sync_folder(const std::string& folder);
// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path);
