// regsvr: registers or unregisters a component library by calling its export, and prints the result.
#include "Hresult.h"
#include "Registry.h"
#include "ServerModule.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <utility>

namespace {
int usage()
{
    std::fprintf(stderr, "usage: regsvr [-u] <library>\n");
    return 2;
}

// A library's registration fails as a whole when a root's file cannot be read; the code it
// returns cannot say which file or why, so each unreadable one is named.
void reportUnreadableRoots()
{
    const Registry registry;
    const std::pair<RegRoot, const char*> roots[] = {{RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT"},
                                                     {RegRoot::CurrentUser, "HKEY_CURRENT_USER"},
                                                     {RegRoot::LocalMachine, "HKEY_LOCAL_MACHINE"}};
    for (const auto& [root, name] : roots) {
        if (std::string why; registry.check(root, why) != REG_OK)
            std::fprintf(stderr, "regsvr: the registry file of %s in %s cannot be read: %s\n", name,
                         registry.folder().c_str(), why.c_str());
    }
}
}  // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    std::string library;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 && !unregister && library.empty())
            unregister = true;
        else if (std::strcmp(argv[i], "--") == 0 && i + 1 == argc - 1 && library.empty())
            library = argv[++i];
        else if (argv[i][0] != '-' && library.empty())
            library = argv[i];
        else
            return usage();
    }
    if (library.empty())
        return usage();
    // A name without a slash would be searched on the library path; the user means a file.
    if (library.find('/') == std::string::npos)
        library = "./" + library;

    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", library.c_str(), error ? error : "unknown error");
        return 1;
    }
    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* entry = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, exportName));
    if (!entry) {
        std::fprintf(stderr, "regsvr: %s does not export %s\n", library.c_str(), exportName);
        ::dlclose(handle);
        return 1;
    }
    const HRESULT hr = entry();
    std::printf("%s in %s: %s\n", exportName, library.c_str(), hresultText(hr).c_str());
    ::dlclose(handle);
    if (FAILED(hr))
        reportUnreadableRoots();
    return SUCCEEDED(hr) ? 0 : 1;
}
