// Listing the window's files with POSIX calls, so that every name keeps its own bytes.
#include "FileListing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The place as a full path without "." parts, doubled or closing slashes. ".." stays: behind a
// symbolic link it leads elsewhere than the text says.
std::string fullPath(const std::string& place)
{
    // A relative place is joined to the working folder. If getcwd fails, the path stays relative.
    std::string text = place;
    if (!text.starts_with('/')) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            text = std::string(cwd) + "/" + text;
    }
    const bool absolute = text.starts_with('/');   // not when the working folder is unknown
    std::string path;
    // The loop runs up to and including size(), so the last part is handled too. For example,
    // "/a//./b/" becomes "/a/b".
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t slash = std::min(text.find('/', at), text.size());
        const std::string_view part(text.data() + at, slash - at);
        if (!part.empty() && part != ".") {
            if (absolute || !path.empty())
                path += '/';
            path += part;
        }
        at = slash + 1;
    }
    // When every part was dropped, the result is "/" for an absolute path or "." otherwise.
    if (path.empty())
        return absolute ? "/" : ".";
    return path;
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path without a slash is its own name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is listed as a folder.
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
    // The root folder already ends in a slash, which keeps "//" out of the paths built from it.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    // errno is reset before each readdir, so a null return can be told apart as either the end of
    // the folder or an error.
    for (errno = 0; const dirent* entry = ::readdir(dir); errno = 0) {
        const std::string name = entry->d_name;
        // Names starting with a dot are skipped, which covers "." and ".." as well as hidden
        // files.
        if (name.empty() || name.front() == '.')
            continue;
        const std::string path = prefix + name;
        // Only regular files are listed. Subfolders and other kinds of entry are left out.
        if (isRegularFile(path))
            files.push_back({path, name});
    }
    if (errno != 0)
        listing.problems.push_back(folder + " cannot be listed whole: " + std::strerror(errno));
    ::closedir(dir);
    // Each folder's files are sorted by byte value, and folders are added in the order of
    // `places`.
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
