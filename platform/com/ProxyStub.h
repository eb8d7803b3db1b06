// The proxy/stub part a server library carries for its own interface: the registration that
// names its proxy class for the interface, and the proxy class's object, counted by the module.
#pragma once
#include "Registrar.h"
#include "Unknown.h"

#include <string>

struct ProxyStubInfo {
    IID iid;                 // the interface
    std::string name;        // its name
    unsigned numMethods;     // counting IUnknown's and IDispatch's
    CLSID proxyClsid;        // the proxy class (by custom the interface's own identifier)
};

// HKEY_CLASSES_ROOT\Interface\{iid} (the name, NumMethods, ProxyStubClsid32) and
// HKEY_CLASSES_ROOT\CLSID\{proxy} ("PSFactoryBuffer", InprocServer32 = the library, "Both").
HRESULT registerProxyStub(Registry& registry, const ProxyStubInfo& info, const std::string& libraryPath);
// Removes both keys; what is already gone is no error.
HRESULT unregisterProxyStub(Registry& registry, const ProxyStubInfo& info);

class ComModule;
// The class object of the proxy class: it answers IUnknown and IPSFactoryBuffer and counts as
// one of `module`'s objects while it lives. Calls between components never leave the host's
// thread here, so a proxy or stub is never needed: asking for one gives E_NOINTERFACE.
HRESULT createProxyStubFactory(ComModule& module, const IID& iid, void** out);

struct IRpcProxyBuffer;
struct IRpcStubBuffer;
struct IPSFactoryBuffer : IUnknown {
    static constexpr IID iid = makeGuid("D5F569D0-593B-101A-B569-08002B2DBF7A");
    virtual HRESULT CreateProxy(IUnknown* outer, const IID& iid, IRpcProxyBuffer** proxy, void** out) = 0;
    virtual HRESULT CreateStub(const IID& iid, IUnknown* server, IRpcStubBuffer** stub) = 0;

protected:
    ~IPSFactoryBuffer() = default;
};
