// Bringing written bytes and new or renamed names to stable storage.
#pragma once
#include <string>

// Syncs a file's written bytes and its size (fdatasync); false with errno set when they may not
// be on disk. A file system that cannot sync at all (EINVAL) has nothing more durable to offer
// and is not an error.
bool sync_file(int fd);
// Syncs the folder that holds names created or renamed in it, so they survive a crash; false
// with errno set. A folder the file system refuses to sync counts as synced.
bool sync_folder(const std::string& folder);
// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path);
