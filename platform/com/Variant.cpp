// Automation values.
#include "Variant.h"

#include "Dispatch.h"

#include <utility>

namespace {
// VT_DISPATCH and VT_UNKNOWN both keep their pointer in m_unk and own one reference to it. These
// two types are the only ones the copy constructor and destructor count.
bool holdsInterface(VARTYPE vt)
{
    return vt == VT_DISPATCH || vt == VT_UNKNOWN;
}
}  // namespace

Variant::Variant(const Variant& other) : m_vt(other.m_vt), m_bits(other.m_bits), m_str(other.m_str)
{
    // The copy shares the source's interface pointer through m_bits, so it takes a reference of
    // its own, which its destructor later releases.
    if (holdsInterface(m_vt) && m_unk)
        m_unk->AddRef();
}

// The source is left VT_EMPTY with zero bits, so its destructor releases nothing and the single
// reference passes to the new object.
Variant::Variant(Variant&& other) noexcept
    : m_vt(std::exchange(other.m_vt, VT_EMPTY)), m_bits(std::exchange(other.m_bits, 0)), m_str(std::move(other.m_str))
{
}

// Because the argument is taken by value, copy or move construction does the counting. The swap
// then hands the old contents to `other`, whose destructor releases them.
Variant& Variant::operator=(Variant other) noexcept
{
    swap(other);
    return *this;
}

Variant::~Variant()
{
    if (holdsInterface(m_vt) && m_unk)
        m_unk->Release();
}

void Variant::swap(Variant& other) noexcept
{
    std::swap(m_vt, other.m_vt);
    std::swap(m_bits, other.m_bits);
    std::swap(m_str, other.m_str);
}

Variant Variant::i2(int16_t v)
{
    Variant r;
    r.m_vt = VT_I2;
    r.m_i2 = v;
    return r;
}

Variant Variant::i4(int32_t v)
{
    Variant r;
    r.m_vt = VT_I4;
    r.m_i4 = v;
    return r;
}

Variant Variant::boolean(bool v)
{
    Variant r;
    r.m_vt = VT_BOOL;
    // VARIANT_TRUE is -1, so true is stored with all bits set rather than as 1.
    r.m_bool = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}

Variant Variant::string(BStr v)
{
    Variant r;
    r.m_vt = VT_BSTR;
    r.m_str = std::move(v);
    return r;
}

Variant Variant::error(HRESULT code)
{
    Variant r;
    r.m_vt = VT_ERROR;
    r.m_scode = code;
    return r;
}

Variant Variant::dispatch(IDispatch* v)
{
    Variant r;
    r.m_vt = VT_DISPATCH;
    r.m_unk = v;
    if (v)
        v->AddRef();
    return r;
}

Variant Variant::unknown(IUnknown* v)
{
    Variant r;
    r.m_vt = VT_UNKNOWN;
    r.m_unk = v;
    if (v)
        v->AddRef();
    return r;
}

Variant Variant::boolRef(VARIANT_BOOL* v)
{
    Variant r;
    // The caller's flag is pointed at, not copied or counted, so a write through asBoolRef reaches
    // the caller's variable.
    r.m_vt = VT_BYREF | VT_BOOL;
    r.m_boolRef = v;
    return r;
}

int32_t Variant::asI4() const
{
    switch (m_vt) {
    case VT_I4:
        return m_i4;
    case VT_I2:
        return m_i2;
    case VT_BOOL:
        // A VT_BOOL reads as -1 for true and 0 for false, not 1.
        return m_bool;
    default:
        return 0;
    }
}

IDispatch* Variant::asDispatch() const
{
    // No reference is added. The pointer stays valid only while this variant holds it.
    return m_vt == VT_DISPATCH ? static_cast<IDispatch*>(m_unk) : nullptr;
}

IUnknown* Variant::asUnknown() const
{
    return holdsInterface(m_vt) ? m_unk : nullptr;
}
