// A small file-backed registry: keys under three roots holding string and DWORD values.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Roots of the key tree; key paths below a root use '\\' between key names.
enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine };

// Result codes: 0 success, or one of these.
enum : int {
    REG_OK = 0,
    REG_NOT_FOUND = 2,      // key or value missing
    REG_IO_ERROR = 5,       // the backing file could not be read or written
    REG_BAD_ARGUMENT = 87,  // empty or malformed key path / name
};

struct RegValue {
    enum class Type { String, Dword } type = Type::String;
    std::string text;     // for String
    uint32_t dword = 0;   // for Dword
};

// Every call opens, changes and atomically replaces the backing file of its root under an
// exclusive lock, so several programs may use the registry at once. Key and value names match
// without regard to letter case and keep the case they were created with. The files live in
// the folder named by TESSALY_REGISTRY_DIR, else $XDG_CONFIG_HOME/tessaly/registry, else
// ~/.config/tessaly/registry.
class Registry {
public:
    // The largest file a root may have: far above what any set of registered components writes,
    // and small enough that reading it stays cheap. A larger file is refused as unreadable.
    static constexpr uintmax_t MaxFileBytes = 16u << 20;

    Registry();                                  // the folder from the environment
    explicit Registry(std::string folder);       // an explicit folder (tests)

    const std::string& folder() const { return m_folder; }

    // The empty key path names the root itself, which only subKeys accepts. setString and
    // setDword create the key (and its parents) when it is missing.
    int createKey(RegRoot root, const std::string& key);              // creates parents too
    bool keyExists(RegRoot root, const std::string& key) const;
    int deleteKey(RegRoot root, const std::string& key);              // with its subkeys
    int setString(RegRoot root, const std::string& key, const std::string& name, const std::string& value);
    int setDword(RegRoot root, const std::string& key, const std::string& name, uint32_t value);
    // Empty name: the key's default value.
    std::optional<RegValue> query(RegRoot root, const std::string& key, const std::string& name) const;
    int deleteValue(RegRoot root, const std::string& key, const std::string& name);
    // Subkeys come in name order regardless of case, values in the order they were first set.
    std::vector<std::string> subKeys(RegRoot root, const std::string& key) const;
    std::vector<std::string> valueNames(RegRoot root, const std::string& key) const;
    // REG_OK when the root's file is missing or reads cleanly, else REG_IO_ERROR: lets a caller
    // tell an unreadable file from a missing key or value after the readers above. A root's file
    // is read only when it is a regular file (or a symbolic link to one) of at most MaxFileBytes;
    // a FIFO, a device, a folder or a link to nothing in its place is unreadable, and no write
    // replaces it. The second form says why the file cannot be read, naming it.
    int check(RegRoot root) const;
    int check(RegRoot root, std::string& why) const;

private:
    std::string m_folder;
};
