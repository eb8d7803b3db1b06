// Runs registration scripts against the registry and registers type libraries.
#include "Registrar.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// Copies `text` into `out`, replacing each %NAME% with its replacement and "%%" with "%". With
// MODULE=/lib/a.so, "%MODULE%" gives "/lib/a.so" and "50%%" gives "50%". An unmatched "%" or an
// unknown name fails, leaving a partial `out`.
bool expand(const std::string& text, const Replacements& replacements, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const size_t end = text.find('%', i + 1);
        if (end == std::string::npos)
            return false;
        if (end == i + 1) {
            out += '%';   // "%%" is a literal percent sign
        } else {
            const auto it = replacements.find(text.substr(i + 1, end - i - 1));
            if (it == replacements.end())
                return false;
            out += it->second;
        }
        // Jumps to the closing percent; the loop's ++i then moves past it.
        i = end;
    }
    return true;
}

// Every registry code other than REG_OK becomes the same write failure, so the specific code is
// not passed on.
HRESULT fromRegistry(int rc)
{
    return rc == REG_OK ? S_OK : REGDB_E_WRITEREGDB;
}

// Writes one key, then its children depth first, and stops at the first failure without undoing
// what was already written. An empty parent puts the key directly under the root.
HRESULT writeKey(Registry& reg, RegRoot root, const std::string& parent, const RegKeySpec& spec,
                 const Replacements& replacements)
{
    std::string name;
    if (!expand(spec.name, replacements, name))
        return E_INVALIDARG;
    const std::string path = parent.empty() ? name : parent + "\\" + name;
    // Deleting first keeps stale subkeys and values from an earlier registration out of the
    // rebuilt key.
    if (spec.mode == RegKeySpec::Mode::ForceRemove && reg.keyExists(root, path)) {
        if (reg.deleteKey(root, path) != REG_OK)
            return REGDB_E_WRITEREGDB;
    }
    if (HRESULT hr = fromRegistry(reg.createKey(root, path)); FAILED(hr))
        return hr;
    std::string text;
    if (spec.defaultValue) {
        if (!expand(*spec.defaultValue, replacements, text))
            return E_INVALIDARG;
        // The empty value name sets the key's default value.
        if (HRESULT hr = fromRegistry(reg.setString(root, path, "", text)); FAILED(hr))
            return hr;
    }
    for (const auto& [valueName, value] : spec.values) {
        if (!expand(value, replacements, text))
            return E_INVALIDARG;
        if (HRESULT hr = fromRegistry(reg.setString(root, path, valueName, text)); FAILED(hr))
            return hr;
    }
    // DWORD values are written as given; placeholders apply only to text.
    for (const auto& [valueName, value] : spec.dwordValues) {
        if (HRESULT hr = fromRegistry(reg.setDword(root, path, valueName, value)); FAILED(hr))
            return hr;
    }
    for (const RegKeySpec& child : spec.children) {
        if (HRESULT hr = writeKey(reg, root, path, child, replacements); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Mirrors writeKey. A missing key counts as removed (S_FALSE becomes S_OK), while a failed lookup
// is returned. ForceRemove deletes the whole subtree without visiting children. Otherwise children
// go first, so the emptiness test below sees their removal.
HRESULT removeKey(Registry& reg, RegRoot root, const std::string& parent, const RegKeySpec& spec,
                  const Replacements& replacements)
{
    std::string name;
    if (!expand(spec.name, replacements, name))
        return E_INVALIDARG;
    const std::string path = parent.empty() ? name : parent + "\\" + name;
    if (const HRESULT present = keyToRemove(reg, root, path); present != S_OK)
        return SUCCEEDED(present) ? S_OK : present;
    if (spec.mode == RegKeySpec::Mode::ForceRemove)
        return fromRegistry(reg.deleteKey(root, path));
    for (const RegKeySpec& child : spec.children) {
        if (HRESULT hr = removeKey(reg, root, path, child, replacements); FAILED(hr))
            return hr;
    }
    // A NoRemove key only serves as the path to its children.
    if (spec.mode == RegKeySpec::Mode::NoRemove)
        return S_OK;
    // The script's own values go; the key goes only when nothing that others wrote is left in it.
    if (spec.defaultValue)
        reg.deleteValue(root, path, "");
    for (const auto& entry : spec.values)
        reg.deleteValue(root, path, entry.first);
    for (const auto& entry : spec.dwordValues)
        reg.deleteValue(root, path, entry.first);
    // A Normal key that still holds another writer's subkey or value stays in place, and the call
    // still returns S_OK.
    if (reg.subKeys(root, path).empty() && reg.valueNames(root, path).empty())
        return fromRegistry(reg.deleteKey(root, path));
    return S_OK;
}

// Gives the directory part of a path: "/usr/lib/a.so" gives "/usr/lib", "/a.so" gives "/" (a slash
// at index 0 is kept), and "a.so" gives "".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string versionText(const TypeLibInfo& info)
{
    return std::to_string(info.major) + "." + std::to_string(info.minor);
}

}  // namespace

// Writes the key trees in order and stops at the first failure; trees already written stay.
HRESULT registerScript(Registry& registry, const RegistrarScript& script, const Replacements& replacements)
{
    for (const RegKeySpec& key : script.keys) {
        if (HRESULT hr = writeKey(registry, script.root, std::string(), key, replacements); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The root is checked only when the key is missing, to tell a key that is absent from a root that
// could not be read.
HRESULT keyToRemove(const Registry& registry, RegRoot root, const std::string& key)
{
    if (registry.keyExists(root, key))
        return S_OK;
    return registry.check(root) == REG_OK ? S_FALSE : REGDB_E_READREGDB;
}

HRESULT unregisterScript(Registry& registry, const RegistrarScript& script, const Replacements& replacements)
{
    for (const RegKeySpec& key : script.keys) {
        if (HRESULT hr = removeKey(registry, script.root, std::string(), key, replacements); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The version key is ForceRemove, so each registration replaces that version's subtree. The libid
// key is Normal, so other versions under it are left alone. Each interface gets Interface\{iid}
// with its name and a TypeLib subkey holding the libid and Version, e.g. "1.0" for major 1 and
// minor 0.
HRESULT registerTypeLib(Registry& registry, const TypeLibInfo& info, const std::string& libraryPath)
{
    using Mode = RegKeySpec::Mode;
    const std::string lib = info.libid.text();
    RegistrarScript script;
    script.keys.push_back({"TypeLib", Mode::NoRemove, std::nullopt, {},
                           {{lib, Mode::Normal, std::nullopt, {},
                             {{versionText(info), Mode::ForceRemove, info.helpString, {},
                               {{"0", Mode::Normal, std::nullopt, {}, {{"linux", Mode::Normal, "%MODULE%", {}, {}}}},
                                {"FLAGS", Mode::Normal, "0", {}, {}},
                                {"HELPDIR", Mode::Normal, "%FOLDER%", {}, {}}}}}}}});
    RegKeySpec interfaces{"Interface", Mode::NoRemove, std::nullopt, {}, {}};
    for (const auto& iface : info.interfaces) {
        interfaces.children.push_back({iface.iid.text(), Mode::Normal, iface.name, {},
                                       {{"TypeLib", Mode::Normal, lib, {{"Version", versionText(info)}}, {}}}});
    }
    script.keys.push_back(std::move(interfaces));
    // Both placeholders come from the one path, FOLDER being its directory.
    return registerScript(registry, script, {{"MODULE", libraryPath}, {"FOLDER", folderOf(libraryPath)}});
}

HRESULT removeWholeKey(Registry& registry, const std::string& key)
{
    const HRESULT present = keyToRemove(registry, RegRoot::ClassesRoot, key);
    if (present != S_OK)
        return SUCCEEDED(present) ? S_OK : present;
    return registry.deleteKey(RegRoot::ClassesRoot, key) == REG_OK ? S_OK : REGDB_E_WRITEREGDB;
}

// Removes this version's subtree, then the libid key only when it holds no subkeys and no values,
// so other versions keep it. That deletion's result is ignored. Each interface's key then goes
// whole, along with any proxy entries stored under it.
HRESULT unregisterTypeLib(Registry& registry, const TypeLibInfo& info)
{
    const std::string lib = info.libid.text();
    const std::string version = "TypeLib\\" + lib + "\\" + versionText(info);
    if (HRESULT hr = removeWholeKey(registry, version); FAILED(hr))
        return hr;
    const std::string libKey = "TypeLib\\" + lib;
    const HRESULT libPresent = keyToRemove(registry, RegRoot::ClassesRoot, libKey);
    if (FAILED(libPresent))
        return libPresent;
    if (libPresent == S_OK && registry.subKeys(RegRoot::ClassesRoot, libKey).empty()
        && registry.valueNames(RegRoot::ClassesRoot, libKey).empty())
        registry.deleteKey(RegRoot::ClassesRoot, libKey);
    for (const auto& iface : info.interfaces) {
        if (HRESULT hr = removeWholeKey(registry, "Interface\\" + iface.iid.text()); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// dladdr finds the loaded object that contains `address`, and realpath resolves links and relative
// parts. If either fails the result is empty, which registerServer and unregisterServer turn into
// E_UNEXPECTED.
std::string modulePath(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (!::realpath(info.dli_fname, resolved))
        return {};
    return resolved;
}
