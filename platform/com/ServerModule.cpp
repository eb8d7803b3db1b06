// The module of a server library: counts, class lookup and registration.
#include "ServerModule.h"

#include "Hooks.h"

ComModule::ComModule(std::vector<ClassEntry> objectMap, std::vector<RegistrarScript> scripts,
                     std::vector<TypeLibInfo> typeLibs, std::vector<ProxyStubInfo> proxyStubs)
    : m_objectMap(std::move(objectMap)), m_scripts(std::move(scripts)), m_typeLibs(std::move(typeLibs)),
      m_proxyStubs(std::move(proxyStubs))
{
}

HRESULT ComModule::canUnloadNow() const
{
    return m_objects == 0 && m_locks == 0 ? S_OK : S_FALSE;
}

// `out` is nulled before the other checks, so it is null on every failure after the pointer test.
// Proxy classes are searched before the object map, so a CLSID listed in both gets the proxy
// factory. Within each list, the first match wins.
HRESULT ComModule::getClassObject(const CLSID* clsid, const IID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid)
        return E_INVALIDARG;
    for (const ProxyStubInfo& proxy : m_proxyStubs) {
        if (proxy.proxyClsid == *clsid)
            return createProxyStubFactory(*this, *iid, out);
    }
    for (const ClassEntry& entry : m_objectMap) {
        if (entry.clsid == *clsid)
            return entry.createFactory(*iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Each step runs only while all earlier ones succeeded. The first failure skips the rest and is
// both traced and returned. Entries already written are not undone.
HRESULT ComModule::registerServer(const void* addressInLibrary) const
{
    const std::string path = modulePath(addressInLibrary);
    if (path.empty())
        return E_UNEXPECTED;
    Registry registry;
    HRESULT hr = S_OK;
    for (const ProxyStubInfo& proxy : m_proxyStubs) {
        if (SUCCEEDED(hr))
            hr = registerProxyStub(registry, proxy, path);
    }
    for (const RegistrarScript& script : m_scripts) {
        if (SUCCEEDED(hr))
            hr = registerScript(registry, script, {{"MODULE", path}});
    }
    for (const TypeLibInfo& lib : m_typeLibs) {
        if (SUCCEEDED(hr))
            hr = registerTypeLib(registry, lib, path);
    }
    comTrace("register %s: %s", path.c_str(), hresultText(hr).c_str());
    return hr;
}

// When a proxy's interface is also in a type library, unregisterTypeLib has already removed the
// whole Interface\{iid} key; unregisterProxyStub then finds it missing and treats that as done.
HRESULT ComModule::unregisterServer(const void* addressInLibrary) const
{
    const std::string path = modulePath(addressInLibrary);
    if (path.empty())
        return E_UNEXPECTED;
    Registry registry;
    HRESULT hr = S_OK;
    for (const RegistrarScript& script : m_scripts) {
        if (SUCCEEDED(hr))
            hr = unregisterScript(registry, script, {{"MODULE", path}});
    }
    for (const TypeLibInfo& lib : m_typeLibs) {
        if (SUCCEEDED(hr))
            hr = unregisterTypeLib(registry, lib);
    }
    for (const ProxyStubInfo& proxy : m_proxyStubs) {
        if (SUCCEEDED(hr))
            hr = unregisterProxyStub(registry, proxy);
    }
    comTrace("unregister %s: %s", path.c_str(), hresultText(hr).c_str());
    return hr;
}

// A function-local static, built once on first use, with no classes, scripts, type libraries or
// proxies.
ComModule& hostModule()
{
    static ComModule module({}, {});
    return module;
}
