// The data-driven registrar: registry entries a server writes at registration and removes at
// unregistration, the type-library and interface keys, and the server library's own path.
#pragma once
#include "Guid.h"
#include "Hresult.h"
#include "Registry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One key of a registration script. Texts may hold "%NAME%" placeholders, replaced at run time
// (%MODULE% is the library's full path).
struct RegKeySpec {
    enum class Mode {
        Normal,       // written at registration; removed at unregistration when nothing foreign is left in it
        NoRemove,     // written at registration; never removed, only looked into
        ForceRemove,  // removed with everything under it and written anew at registration; removed at unregistration
    };
    std::string name;
    Mode mode = Mode::Normal;
    std::optional<std::string> defaultValue;
    std::vector<std::pair<std::string, std::string>> values;   // named string values
    std::vector<RegKeySpec> children;
    std::vector<std::pair<std::string, uint32_t>> dwordValues = {};  // named DWORD values
};

struct RegistrarScript {
    RegRoot root = RegRoot::ClassesRoot;
    std::vector<RegKeySpec> keys;
};

struct TypeLibInfo {
    struct Interface {
        IID iid;
        std::string name;
    };
    Guid libid;
    unsigned major = 1;
    unsigned minor = 0;
    std::string helpString;
    std::vector<Interface> interfaces;   // the dual interfaces the library describes
};

using Replacements = std::map<std::string, std::string>;

// Results are S_OK, REGDB_E_WRITEREGDB when the registry refused a change, REGDB_E_READREGDB when
// a key to remove could not be looked up, or E_INVALIDARG for a script that names an unknown
// placeholder.
HRESULT registerScript(Registry& registry, const RegistrarScript& script, const Replacements& replacements);
HRESULT unregisterScript(Registry& registry, const RegistrarScript& script, const Replacements& replacements);

// Whether `key` is there to be removed: S_OK when it is, S_FALSE when it is not, and
// REGDB_E_READREGDB when the root's file cannot be read, for a key that cannot be looked up is
// not known to be gone.
HRESULT keyToRemove(const Registry& registry, RegRoot root, const std::string& key);
// Removes HKEY_CLASSES_ROOT\<key> with everything under it when it is there, as keyToRemove tells.
HRESULT removeWholeKey(Registry& registry, const std::string& key);

// HKEY_CLASSES_ROOT\TypeLib\{libid}\<major.minor> (help string, the library file under 0\linux,
// FLAGS, HELPDIR) and HKEY_CLASSES_ROOT\Interface\{iid} for each interface.
HRESULT registerTypeLib(Registry& registry, const TypeLibInfo& info, const std::string& libraryPath);
HRESULT unregisterTypeLib(Registry& registry, const TypeLibInfo& info);

// The resolved full path of the loaded library that holds `address`; empty when unknown.
std::string modulePath(const void* address);
