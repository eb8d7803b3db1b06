// The server side of a component library: its module (object map, object and lock counts,
// registration) and the templates that give a class its reference counting and class factory.
#pragma once
#include "ProxyStub.h"
#include "Registrar.h"
#include "Unknown.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// One per server library. It counts live objects and host locks, finds a class's factory, and
// registers or unregisters the library's classes and type library.
class ComModule {
public:
    using FactoryCreator = HRESULT (*)(const IID& iid, void** out);
    struct ClassEntry {
        CLSID clsid;
        FactoryCreator createFactory;
    };

    // `proxyStubs` are registered before the classes and unregistered after them, and their
    // proxy classes are looked up before the object map.
    ComModule(std::vector<ClassEntry> objectMap, std::vector<RegistrarScript> scripts,
              std::vector<TypeLibInfo> typeLibs = {}, std::vector<ProxyStubInfo> proxyStubs = {});

    void objectCreated() { ++m_objects; }
    void objectDestroyed() { --m_objects; }
    void lock() { ++m_locks; }
    void unlock() { --m_locks; }
    long objectCount() const { return m_objects; }
    long lockCount() const { return m_locks; }

    // S_OK when no object and no lock is outstanding, else S_FALSE.
    HRESULT canUnloadNow() const;
    HRESULT getClassObject(const CLSID* clsid, const IID* iid, void** out);
    // `addressInLibrary` is any function of the server library; its file is found from it.
    HRESULT registerServer(const void* addressInLibrary) const;
    HRESULT unregisterServer(const void* addressInLibrary) const;

private:
    std::vector<ClassEntry> m_objectMap;
    std::vector<RegistrarScript> m_scripts;
    std::vector<TypeLibInfo> m_typeLibs;
    std::vector<ProxyStubInfo> m_proxyStubs;
    std::atomic<long> m_objects{0};
    std::atomic<long> m_locks{0};
};

// The base of a component class. The class lists its interfaces in `interfaceFor` and names its
// module with `static ComModule& module()`; ComObject<T> supplies the reference counting.
class ObjectRoot {
public:
    virtual ~ObjectRoot() = default;
    // The pointer to hand out for `iid` (already cast to that interface), or null. IUnknown is
    // answered by the object itself and need not be listed.
    virtual void* interfaceFor(const IID& iid) = 0;
};

// A live object of class T. Not aggregated, it counts its own references; aggregated, every
// interface delegates to the outer object and only the inner unknown counts.
template <class T>
class ComObject final : public T {
public:
    template <class... A>
    explicit ComObject(IUnknown* outer, A&&... args) : T(std::forward<A>(args)...), m_outer(outer)
    {
        m_inner.self = this;
        T::module().objectCreated();
    }
    ~ComObject() override { T::module().objectDestroyed(); }

    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        return m_outer ? m_outer->QueryInterface(iid, out) : m_inner.QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return m_outer ? m_outer->AddRef() : m_inner.AddRef(); }
    uint32_t Release() override { return m_outer ? m_outer->Release() : m_inner.Release(); }

    // The non-delegating unknown: the object's identity when it stands alone, and what an
    // aggregating object holds.
    IUnknown* innerUnknown() { return &m_inner; }

private:
    struct Inner final : IUnknown {
        ComObject* self = nullptr;
        std::atomic<uint32_t> refs{0};

        HRESULT QueryInterface(const IID& iid, void** out) override
        {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            if (iid == IUnknown::iid) {
                *out = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            void* p = self->interfaceFor(iid);
            if (!p)
                return E_NOINTERFACE;
            // Every interface starts with IUnknown's table, so this reaches the object's AddRef.
            static_cast<IUnknown*>(p)->AddRef();
            *out = p;
            return S_OK;
        }
        uint32_t AddRef() override { return ++refs; }
        uint32_t Release() override
        {
            const uint32_t left = --refs;
            if (left == 0)
                delete self;
            return left;
        }
    };

    IUnknown* m_outer;
    Inner m_inner;
};

// Creates an object of T for `iid`. T can be aggregated unless it declares
// `static constexpr bool Aggregatable = false`.
template <class T>
HRESULT createComObject(IUnknown* outer, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    constexpr bool aggregatable = [] {
        if constexpr (requires { T::Aggregatable; })
            return T::Aggregatable;
        return true;
    }();
    if (outer && (!aggregatable || iid != IUnknown::iid))
        return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) ComObject<T>(outer);
    if (!object)
        return E_OUTOFMEMORY;
    IUnknown* inner = object->innerUnknown();
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(iid, out);
    inner->Release();   // ends the object when the interface was refused
    return hr;
}

// The class factory of T, counted as one of the module's objects while it lives.
template <class T>
class ClassFactory final : public SingleInterfaceObject<IClassFactory> {
public:
    static HRESULT create(const IID& iid, void** out) { return createFor<ClassFactory>(iid, out); }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override
    {
        return createComObject<T>(outer, iid, out);
    }
    HRESULT LockServer(bool lock) override
    {
        if (lock)
            T::module().lock();
        else
            T::module().unlock();
        return S_OK;
    }

    ClassFactory() { T::module().objectCreated(); }
    ~ClassFactory() override { T::module().objectDestroyed(); }
};

// The four functions every server library exports, as a host finds them.
extern "C" {
using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** out);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

// The module that objects made by a host (data objects, sinks) count in.
ComModule& hostModule();

// Marks the four exports of a server library (built with hidden symbols otherwise).
#define COM_SERVER_EXPORT extern "C" __attribute__((visibility("default")))
