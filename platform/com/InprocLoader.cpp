// Loading in-process component libraries: registry lookup, private loading, class factories.
#include "InprocLoader.h"

#include "Hooks.h"
#include "ServerModule.h"

#include <dlfcn.h>

InprocLoader::InprocLoader() = default;

InprocLoader::InprocLoader(Registry registry) : m_registry(std::move(registry)) {}

// A library that lacks DllCanUnloadNow, or answers other than S_OK, keeps its handle open after
// the loader is gone.
InprocLoader::~InprocLoader()
{
    freeUnusedLibraries();
}

HRESULT InprocLoader::clsidFromProgId(const std::string& progId, CLSID& clsid) const
{
    if (progId.empty())
        return E_INVALIDARG;
    // Reads the default value (empty value name) of the `<progId>\CLSID` key.
    const auto value = m_registry.query(RegRoot::ClassesRoot, progId + "\\CLSID", "");
    if (!value || value->type != RegValue::Type::String)
        return REGDB_E_CLASSNOTREG;
    // The registry text may be written with or without braces.
    const auto parsed = Guid::parse(value->text);
    if (!parsed)
        return REGDB_E_CLASSNOTREG;
    clsid = *parsed;
    return S_OK;
}

HRESULT InprocLoader::libraryOf(const CLSID& clsid, std::string& path) const
{
    // `text()` gives the upper-case braced form used as the key name.
    const auto value = m_registry.query(RegRoot::ClassesRoot, "CLSID\\" + clsid.text() + "\\InprocServer32", "");
    if (!value || value->type != RegValue::Type::String || value->text.empty())
        return REGDB_E_CLASSNOTREG;
    path = value->text;
    return S_OK;
}

HRESULT InprocLoader::getClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::string path;
    if (HRESULT hr = libraryOf(clsid, path); FAILED(hr))
        return hr;
    // Libraries are cached by path, so two classes served by one library share a single load and
    // handle.
    auto it = m_libraries.find(path);
    if (it == m_libraries.end()) {
        // Each library keeps its own symbols, so the copies of the core linked into two
        // component libraries never meet.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            // `dlerror` can return null, hence the fallback message.
            m_lastError = error ? error : "cannot load " + path;
            comTrace("load %s failed: %s", path.c_str(), m_lastError.c_str());
            return CO_E_DLLNOTFOUND;
        }
        Library lib;
        lib.handle = handle;
        // DllCanUnloadNow is optional; without it the library is never closed by
        // `freeUnusedLibraries`.
        lib.canUnloadNow = ::dlsym(handle, "DllCanUnloadNow");
        lib.getClassObject = ::dlsym(handle, "DllGetClassObject");
        if (!lib.getClassObject) {
            m_lastError = path + " does not export DllGetClassObject";
            ::dlclose(handle);
            return CO_E_ERRORINDLL;
        }
        it = m_libraries.emplace(path, lib).first;
    }
    const auto get = reinterpret_cast<DllGetClassObjectFn>(it->second.getClassObject);
    // `out` is filled by the library; the loader itself keeps no reference to what it returns.
    return get(&clsid, &iid, out);
}

HRESULT InprocLoader::createInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComPtr<IClassFactory> factory;
    // The factory is released through its ComPtr when this function returns, after
    // `CreateInstance` has run.
    HRESULT hr = getClassObject(clsid, IClassFactory::iid, factory.putVoid());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, out);
}

int InprocLoader::freeUnusedLibraries()
{
    int closed = 0;
    for (auto it = m_libraries.begin(); it != m_libraries.end();) {
        const auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(it->second.canUnloadNow);
        if (canUnload && canUnload() == S_OK) {
            ::dlclose(it->second.handle);
            // `erase` returns the next iterator, which keeps the loop valid while entries are
            // removed.
            it = m_libraries.erase(it);
            ++closed;
        } else {
            ++it;
        }
    }
    return closed;
}

// Nothing is loaded here; only a library that is already loaded is asked.
HRESULT InprocLoader::canUnloadNow(const CLSID& clsid) const
{
    std::string path;
    if (FAILED(libraryOf(clsid, path)))
        return E_UNEXPECTED;
    const auto it = m_libraries.find(path);
    if (it == m_libraries.end() || !it->second.canUnloadNow)
        return E_UNEXPECTED;
    return reinterpret_cast<DllCanUnloadNowFn>(it->second.canUnloadNow)();
}
