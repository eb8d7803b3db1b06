// The proxy/stub part of a server library: registration and the proxy class's object.
#include "ProxyStub.h"

#include "ServerModule.h"


namespace {
using Mode = RegKeySpec::Mode;

// Builds two trees under the script's default root. "Interface" and "CLSID" are NoRemove, so they
// are only passed through. The proxy's CLSID key is ForceRemove, so each registration rebuilds it
// from nothing. %MODULE% stays a placeholder until registerScript fills it.
RegistrarScript proxyStubScript(const ProxyStubInfo& info)
{
    const std::string proxy = info.proxyClsid.text();
    RegistrarScript script;
    script.keys = {
        {"Interface", Mode::NoRemove, std::nullopt, {},
         {{info.iid.text(), Mode::Normal, info.name, {},
           {{"NumMethods", Mode::Normal, std::to_string(info.numMethods), {}, {}},
            {"ProxyStubClsid32", Mode::Normal, proxy, {}, {}}}}}},
        {"CLSID", Mode::NoRemove, std::nullopt, {},
         {{proxy, Mode::ForceRemove, std::string("PSFactoryBuffer"), {},
           {{"InprocServer32", Mode::Normal, std::string("%MODULE%"), {{"ThreadingModel", "Both"}}, {}}}}}},
    };
    return script;
}

// Counts itself in the module from construction to destruction, so canUnloadNow answers S_FALSE
// while a host holds this factory.
class ProxyStubFactory final : public SingleInterfaceObject<IPSFactoryBuffer> {
public:
    explicit ProxyStubFactory(ComModule& module) : m_module(module) { m_module.objectCreated(); }
    ~ProxyStubFactory() override { m_module.objectDestroyed(); }

    // Clears whichever out-parameters were given before refusing, so no caller is left with an
    // unset pointer.
    HRESULT CreateProxy(IUnknown*, const IID&, IRpcProxyBuffer** proxy, void** out) override
    {
        if (proxy)
            *proxy = nullptr;
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateStub(const IID&, IUnknown*, IRpcStubBuffer** stub) override
    {
        if (stub)
            *stub = nullptr;
        return E_NOINTERFACE;
    }

private:
    ComModule& m_module;
};
}  // namespace

HRESULT registerProxyStub(Registry& registry, const ProxyStubInfo& info, const std::string& libraryPath)
{
    return registerScript(registry, proxyStubScript(info), {{"MODULE", libraryPath}});
}

// The proxy's two subkeys go first, so the emptiness test afterwards sees only what others wrote.
// The interface key is then deleted only when it has no subkeys left; its own values, such as the
// name, do not keep it. The proxy class's CLSID key goes whole. Keys already missing count as
// removed, and a registry that cannot be read stops the removal.
HRESULT unregisterProxyStub(Registry& registry, const ProxyStubInfo& info)
{
    // The interface's key may hold the type library's entries too; the proxy's own go.
    const std::string key = "Interface\\" + info.iid.text();
    for (const char* sub : {"NumMethods", "ProxyStubClsid32"}) {
        if (HRESULT hr = removeWholeKey(registry, key + "\\" + sub); FAILED(hr))
            return hr;
    }
    const HRESULT present = keyToRemove(registry, RegRoot::ClassesRoot, key);
    if (FAILED(present))
        return present;
    if (present == S_OK && registry.subKeys(RegRoot::ClassesRoot, key).empty()
        && registry.deleteKey(RegRoot::ClassesRoot, key) != REG_OK)
        return REGDB_E_WRITEREGDB;
    return removeWholeKey(registry, "CLSID\\" + info.proxyClsid.text());
}

HRESULT createProxyStubFactory(ComModule& module, const IID& iid, void** out)
{
    // The module reference reaches the constructor through createFor. An interface this object
    // refuses ends it at once, which takes the module's count back down.
    return SingleInterfaceObject<IPSFactoryBuffer>::createFor<ProxyStubFactory>(iid, out, module);
}
