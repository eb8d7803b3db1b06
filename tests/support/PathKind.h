// What stands at a path, told in a few words, so that a test can show a path was left as it was.
#pragma once
#include <filesystem>
#include <string>
#include <sys/stat.h>

// "nothing", "fifo", "folder", "link to <target>", "file of <n> bytes" or "other".
inline std::string pathKind(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "nothing";
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        return "link to " + std::filesystem::read_symlink(path, ec).string();
    }
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISDIR(st.st_mode))
        return "folder";
    return S_ISREG(st.st_mode) ? "file of " + std::to_string(st.st_size) + " bytes" : "other";
}
