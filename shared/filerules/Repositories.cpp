// Repository names and store paths, checked in one place, and the stores found in a folder.
#include "Repositories.h"

#include "TextFile.h"
#include "mylib_dbm.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {
constexpr size_t MAX_NAME_LENGTH = 100;
constexpr size_t MAX_COMPONENT_LENGTH = 255;       // bytes of one file name
constexpr size_t LONGEST_SUFFIX = sizeof(".list.lck") - 1;   // of every file kept beside a store
}  // namespace

std::string repository_base_path(const std::string& dbFolder, RepositoryKind kind, const std::string& name)
{
    if (kind == RepositoryKind::Baseline)
        return filerules::join_path(filerules::join_path(dbFolder, "baseline"), name);
    return filerules::join_path(dbFolder, name);
}

NameCheck validate_repository_name(const std::string& dbFolder, RepositoryKind kind, const std::string& name)
{
    if (name.empty())
        return NameCheck::Empty;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            return NameCheck::BadCharacter;
    }
    if (name == "." || name == "..")
        return NameCheck::Dots;
    if (name.size() > MAX_NAME_LENGTH)
        return NameCheck::TooLong;
    if (repository_base_path(dbFolder, kind, name).size() > DBM_MAX_BASE_PATH ||
        name.size() + LONGEST_SUFFIX > MAX_COMPONENT_LENGTH)
        return NameCheck::PathTooLong;
    return NameCheck::Ok;
}

namespace {

// Names of the regular files in `folder` whose name ends in `ending` (and is longer), the ending
// removed, sorted; with `unknownToo`, also the names whose file cannot be looked at (a link that
// leads nowhere). 0, or the errno value of a folder that could not be opened.
int list_names_ending(const std::string& folder, const std::string& ending, std::vector<std::string>& names,
                      bool unknownToo = false)
{
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return errno;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string file = entry->d_name;
        if (file.size() <= ending.size() || file.compare(file.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        const std::string path = filerules::join_path(folder, file);
        struct stat st;
        const bool listed = ::stat(path.c_str(), &st) == 0 ? S_ISREG(st.st_mode)
                                                            : unknownToo && ::lstat(path.c_str(), &st) == 0;
        if (!listed)
            continue;
        names.push_back(file.substr(0, file.size() - ending.size()));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return 0;
}

}  // namespace

std::vector<std::string> list_repositories(const std::string& folder)
{
    std::vector<std::string> names;
    list_names_ending(folder, ".cag", names);
    return names;
}

int list_store_indexes(const std::string& folder, std::vector<std::string>& names)
{
    return list_names_ending(folder, ".cir", names, true);
}

std::string store_refusal_text(int storeCode)
{
    if (storeCode == DBM_ERR_DAMAGED)
        return kDamagedStoreText;
    if (storeCode == DBM_ERR_READ_ONLY)
        return kReadOnlyStoreText;
    return {};
}

std::string unreadable_versions_text(std::size_t listed, std::size_t unreadable)
{
    if (unreadable == 0)
        return {};
    const std::size_t versions = listed + unreadable;
    if (versions == 1)
        return "Its only version could not be read.";
    if (listed == 0)
        return "None of its " + std::to_string(versions) + " versions could be read.";
    return std::to_string(unreadable) + " of its " + std::to_string(versions) + " versions could not be read and " +
           (unreadable == 1 ? "is" : "are") + " not shown.";
}

std::string store_refusal_text(int storeCode, std::size_t listed, std::size_t unreadable)
{
    std::string text = store_refusal_text(storeCode);
    const std::string count = unreadable_versions_text(listed, unreadable);
    if (!text.empty() && !count.empty())
        text += "\n" + count;
    return text;
}
