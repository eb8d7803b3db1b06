// Repository names, their store paths and the listing of a database folder's stores.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class RepositoryKind { Version = 0, Baseline = 1 };

// <db>/<name> for a version repository, <db>/baseline/<name> for a baseline repository.
std::string repository_base_path(const std::string& dbFolder, RepositoryKind kind, const std::string& name);

enum class NameCheck { Ok, Empty, TooLong, BadCharacter, Dots, PathTooLong };
// The one validator of repository names: not empty, at most 100 bytes, no '/', '\\', NUL or
// control character, not "." or "..", and a store path within the record store's limits.
NameCheck validate_repository_name(const std::string& dbFolder, RepositoryKind kind, const std::string& name);

// Names of the regular files ending in ".cag" in a folder, the ending removed, sorted.
// A missing or unreadable folder gives none.
std::vector<std::string> list_repositories(const std::string& folder);
// Names of the regular files ending in ".cir" (the stores' index files, which hold the records) in
// a folder, the ending removed, sorted; names whose file cannot be looked at (a link to a disk not
// mounted) are among them, as they may be stores. 0, or the errno value of a folder that could not
// be read (ENOENT when it is missing).
int list_store_indexes(const std::string& folder, std::vector<std::string>& names);

// The texts shown when a store opened for reading only refuses a change.
constexpr const char* kDamagedStoreText =
    "The repository is damaged: its versions can be read, but nothing can be changed.";
constexpr const char* kReadOnlyStoreText =
    "The repository is read-only: its versions can be read, but nothing can be changed.";
// The text for a store's refusal code (DBM_ERR_DAMAGED or DBM_ERR_READ_ONLY); empty for others.
std::string store_refusal_text(int storeCode);
// The sentence that says how many versions of a damaged store could not be read, of all it holds
// (`listed`, which could, and `unreadable`), as "1 of its 10 versions could not be read and is
// not shown."; empty when every version could be read.
std::string unreadable_versions_text(std::size_t listed, std::size_t unreadable);
// store_refusal_text for a store whose listing showed `listed` versions and left `unreadable`
// out, with unreadable_versions_text on a line of its own after it when some were left out.
std::string store_refusal_text(int storeCode, std::size_t listed, std::size_t unreadable);
