// Late-bound calls: the dispatch interface, its arguments, and a name table that serves it.
#pragma once
#include "Unknown.h"
#include "Variant.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

using DISPID = int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

using LCID = uint32_t;

enum : uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};

// The arguments of one call, first argument first. A property put passes the new value as
// its one argument.
struct DispParams {
    std::vector<Variant> args;
};

struct IDispatch : IUnknown {
    static constexpr IID iid = makeGuid("00020400-0000-0000-C000-000000000046");
    // Type information is not served here: the count is 0.
    virtual HRESULT GetTypeInfoCount(unsigned* count) = 0;
    // Names match without regard to letter case; an unknown name gives DISPID_UNKNOWN in its
    // place and DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(const std::string* names, unsigned count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, LCID lcid, uint16_t flags, DispParams* params, Variant* result) = 0;

protected:
    ~IDispatch() = default;
};

// One member a dispatch interface answers: its name, id, the call kinds it accepts and its
// argument count.
template <class T>
struct DispMember {
    const char* name;
    DISPID id;
    uint16_t flags;
    unsigned argCount;
    HRESULT (T::*call)(DispParams& params, Variant* result);
};

// Lookups of a member table, shared by every dispatch implementation.
namespace dispatch_table {
// Index of the member with this name (any letter case), or -1.
int findName(std::span<const char* const> names, const std::string& name);
}

// Serves IDispatch from T's member table `T::dispatchMembers()` (a span of DispMember<T>).
// `Iface` is the dual interface T exposes; it derives from IDispatch.
template <class T, class Iface>
class DispatchImpl : public Iface {
public:
    HRESULT GetTypeInfoCount(unsigned* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }

    HRESULT GetIDsOfNames(const std::string* names, unsigned count, LCID, DISPID* ids) override
    {
        if ((!names || !ids) && count > 0)
            return E_POINTER;
        const auto members = T::dispatchMembers();
        HRESULT hr = S_OK;
        for (unsigned i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (const auto& m : members) {
                if (equalNames(m.name, names[i])) {
                    ids[i] = m.id;
                    break;
                }
            }
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT Invoke(DISPID id, LCID, uint16_t flags, DispParams* params, Variant* result) override
    {
        DispParams none;
        DispParams& p = params ? *params : none;
        for (const auto& m : T::dispatchMembers()) {
            if (m.id != id)
                continue;
            if ((m.flags & flags) == 0)
                return DISP_E_MEMBERNOTFOUND;
            if (p.args.size() != m.argCount)
                return DISP_E_BADPARAMCOUNT;
            Variant ignored;
            return (static_cast<T*>(this)->*m.call)(p, result ? result : &ignored);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    static bool equalNames(const char* a, const std::string& b)
    {
        const char* const names[] = {a};
        return dispatch_table::findName(names, b) == 0;
    }
};

// Calls on a dispatch interface as a host or add-in makes them.
HRESULT dispatchIdOf(IDispatch* target, const std::string& name, DISPID& id, LCID lcid = 0);
HRESULT dispatchGet(IDispatch* target, DISPID id, Variant& result, LCID lcid = 0);
HRESULT dispatchPut(IDispatch* target, DISPID id, Variant value, LCID lcid = 0);
HRESULT dispatchCall(IDispatch* target, DISPID id, std::vector<Variant> args, Variant* result = nullptr,
                     LCID lcid = 0);
