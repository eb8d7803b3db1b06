// Listing the window's files with POSIX calls, so that every name keeps its own bytes.
#include "FileListing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The place as a full path without "." and ".." parts or a closing slash.
std::string fullPath(const std::string& place)
{
    std::filesystem::path path(place);
    if (path.is_relative()) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            path = std::filesystem::path(cwd) / path;
    }
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void listFolder(const std::string& folder, FileListing& listing)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        listing.problems.push_back(folder + " cannot be listed: " + std::strerror(errno));
        return;
    }
    std::vector<ListedFile> files;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    for (errno = 0; const dirent* entry = ::readdir(dir); errno = 0) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.')
            continue;
        const std::string path = prefix + name;
        if (isRegularFile(path))
            files.push_back({path, name});
    }
    if (errno != 0)
        listing.problems.push_back(folder + " cannot be listed whole: " + std::strerror(errno));
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    listing.files.insert(listing.files.end(), files.begin(), files.end());
}

}  // namespace

FileListing listFiles(const std::vector<std::string>& places)
{
    FileListing listing;
    for (const std::string& place : places) {
        const std::string path = fullPath(place);
        if (isFolder(path))
            listFolder(path, listing);
        else
            listing.files.push_back({path, nameOf(path)});
    }
    return listing;
}
