// The base interface every component answers, the class factory, and the counted interface pointer.
#pragma once
#include "Guid.h"
#include "Hresult.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

// Every interface derives from IUnknown alone, so an interface pointer is also an IUnknown pointer.
// Objects end through Release, never through delete on an interface.
struct IUnknown {
    static constexpr IID iid = makeGuid("00000000-0000-0000-C000-000000000046");
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    static constexpr IID iid = makeGuid("00000001-0000-0000-C000-000000000046");
    // `outer` non-null asks for an aggregated object; then `iid` must be IUnknown's.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// A counted reference to an interface: AddRef on copy, Release on reset and destruction.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference of its own.
    explicit ComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { reset(); }
    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr copy(other);
        swap(copy);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr moved(std::move(other));
        swap(moved);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Adopts a reference the caller already owns (an out-parameter's, for example).
    static ComPtr attach(T* p)
    {
        ComPtr result;
        result.m_p = p;
        return result;
    }
    T* detach() { return std::exchange(m_p, nullptr); }
    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Releases what is held and gives the place for an out-parameter.
    T** put()
    {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // QueryInterface for U; empty on failure.
    template <class U>
    ComPtr<U> as() const
    {
        ComPtr<U> result;
        if (m_p)
            m_p->QueryInterface(U::iid, result.putVoid());
        return result;
    }
    template <class U>
    HRESULT queryInterface(ComPtr<U>& out) const
    {
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(U::iid, out.putVoid());
    }

private:
    T* m_p = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b)
{
    return static_cast<const void*>(a.get()) == static_cast<const void*>(b.get());
}

// Reference counting and QueryInterface for a stand-alone object with one interface `I` (and
// IUnknown); the object ends with its last reference.
template <class I>
class SingleInterfaceObject : public I {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IUnknown::iid && iid != I::iid)
            return E_NOINTERFACE;
        *out = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // Makes an object and asks it for `iid`; a refused interface ends it at once.
    template <class Object, class... A>
    static HRESULT createFor(const IID& iid, void** out, A&&... args)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        auto* object = new (std::nothrow) Object(std::forward<A>(args)...);
        if (!object)
            return E_OUTOFMEMORY;
        object->AddRef();
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }

protected:
    virtual ~SingleInterfaceObject() = default;

private:
    std::atomic<uint32_t> m_refs{0};
};
