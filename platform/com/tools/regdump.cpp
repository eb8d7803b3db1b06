// regdump: prints a registry root, or one key of it, with every key and value in sorted order.
#include "Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

namespace {
int usage()
{
    std::fprintf(stderr,
                 "usage: regdump HKEY_CLASSES_ROOT|HKEY_CURRENT_USER|HKEY_LOCAL_MACHINE [key]\n"
                 "       (HKCR, HKCU and HKLM are accepted too)\n");
    return 2;
}

// Names match without regard to case, so "hklm" gives LocalMachine. Any other name gives nullopt,
// and main then prints the usage.
std::optional<RegRoot> rootNamed(const char* name)
{
    if (!strcasecmp(name, "HKEY_CLASSES_ROOT") || !strcasecmp(name, "HKCR"))
        return RegRoot::ClassesRoot;
    if (!strcasecmp(name, "HKEY_CURRENT_USER") || !strcasecmp(name, "HKCU"))
        return RegRoot::CurrentUser;
    if (!strcasecmp(name, "HKEY_LOCAL_MACHINE") || !strcasecmp(name, "HKLM"))
        return RegRoot::LocalMachine;
    return std::nullopt;
}

// Texts are printed in double quotes with '\' and '"' escaped, so every value stays on its line.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // A backslash or quote gets a backslash in front of it, and a newline becomes the two
        // characters \n. For example, a"b prints as "a\"b".
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

bool lessNoCase(const std::string& a, const std::string& b)
{
    // Comparing without regard to case sorts "bar" before "Foo", where a plain byte comparison
    // would put "Foo" first.
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

void dumpKey(const Registry& reg, RegRoot root, const std::string& path)
{
    std::printf("[%s]\n", path.c_str());
    std::vector<std::string> names = reg.valueNames(root, path);
    std::sort(names.begin(), names.end(), lessNoCase);
    for (const std::string& name : names) {
        const auto value = reg.query(root, path, name);
        // A name that is listed but cannot be queried is skipped rather than printed empty.
        if (!value)
            continue;
        // The empty name is the key's default value, shown as @.
        const std::string shown = name.empty() ? "@" : quoted(name);
        if (value->type == RegValue::Type::Dword)
            std::printf("%s=dword:%u\n", shown.c_str(), value->dword);
        else
            std::printf("%s=%s\n", shown.c_str(), quoted(value->text).c_str());
    }
    // Children are printed after all of this key's values, each with its full path. For example,
    // child B of key A prints as [A\B].
    for (const std::string& child : reg.subKeys(root, path))
        dumpKey(reg, root, path + "\\" + child);
}
}  // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2.
    if (argc < 2 || argc > 3)
        return usage();
    const auto root = rootNamed(argv[1]);
    if (!root)
        return usage();
    const Registry reg;
    // The root's file is checked first. An unreadable file is reported with its folder and reason,
    // and the program exits with 1.
    if (std::string why; reg.check(*root, why) != REG_OK) {
        std::fprintf(stderr, "regdump: the registry file of %s in %s cannot be read: %s\n", argv[1],
                     reg.folder().c_str(), why.c_str());
        return 1;
    }
    if (argc == 3) {
        // When a key is given, it must exist. Otherwise the program says so and exits with 1.
        if (!reg.keyExists(*root, argv[2])) {
            std::fprintf(stderr, "regdump: no key %s\n", argv[2]);
            return 1;
        }
        dumpKey(reg, *root, argv[2]);
        return 0;
    }
    // Without a key, each top-level key of the root, found under the empty path, is dumped in
    // turn.
    for (const std::string& key : reg.subKeys(*root, std::string()))
        dumpKey(reg, *root, key);
    return 0;
}
