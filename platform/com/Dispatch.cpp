// Name lookups of dispatch tables and the calling helpers.
#include "Dispatch.h"

#include <utility>

namespace dispatch_table {
// Returns the first index whose name equals `name` ignoring ASCII case. Both strings must end at
// the same `k`: "Cap" against "Caption" fails because `candidate[3]` is not NUL.
int findName(std::span<const char* const> names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i) {
        const char* candidate = names[i];
        size_t k = 0;
        // Only A–Z are folded; every other byte must match exactly.
        for (; candidate[k] && k < name.size(); ++k) {
            char a = candidate[k];
            char b = name[k];
            if (a >= 'A' && a <= 'Z')
                a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = static_cast<char>(b - 'A' + 'a');
            if (a != b)
                break;
        }
        if (candidate[k] == '\0' && k == name.size())
            return static_cast<int>(i);
    }
    return -1;
}
}  // namespace dispatch_table

HRESULT dispatchIdOf(IDispatch* target, const std::string& name, DISPID& id, LCID lcid)
{
    // Set before the null check, so `id` is defined on every return path.
    id = DISPID_UNKNOWN;
    if (!target)
        return E_POINTER;
    return target->GetIDsOfNames(&name, 1, lcid, &id);
}

HRESULT dispatchGet(IDispatch* target, DISPID id, Variant& result, LCID lcid)
{
    if (!target)
        return E_POINTER;
    DispParams none;
    // A property get passes no arguments, so an empty `DispParams` is handed over.
    return target->Invoke(id, lcid, DISPATCH_PROPERTYGET, &none, &result);
}

HRESULT dispatchPut(IDispatch* target, DISPID id, Variant value, LCID lcid)
{
    if (!target)
        return E_POINTER;
    DispParams params;
    params.args.push_back(std::move(value));
    // The new value goes as the single argument, and no result slot is passed.
    return target->Invoke(id, lcid, DISPATCH_PROPERTYPUT, &params, nullptr);
}

HRESULT dispatchCall(IDispatch* target, DISPID id, std::vector<Variant> args, Variant* result, LCID lcid)
{
    if (!target)
        return E_POINTER;
    DispParams params;
    params.args = std::move(args);
    return target->Invoke(id, lcid, DISPATCH_METHOD, &params, result);
}
