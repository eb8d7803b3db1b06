// Automation values: the variant that carries arguments and results of dispatch calls.
#pragma once
#include "BStr.h"
#include "Unknown.h"

#include <cstdint>

struct IDispatch;

using VARTYPE = uint16_t;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_BYREF = 0x4000,
};

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Holds one value; interface values are counted references, copied with AddRef.
// VT_BYREF | VT_BOOL points at the caller's flag (the callee may change it).
class Variant {
public:
    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant other) noexcept;
    ~Variant();

    static Variant i2(int16_t v);
    static Variant i4(int32_t v);
    static Variant boolean(bool v);
    static Variant string(BStr v);
    static Variant string(std::string_view utf8) { return string(BStr::fromUtf8(utf8)); }
    static Variant error(HRESULT code);
    // An optional argument left out: VT_ERROR holding DISP_E_PARAMNOTFOUND.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    static Variant dispatch(IDispatch* v);
    static Variant unknown(IUnknown* v);
    static Variant boolRef(VARIANT_BOOL* v);

    VARTYPE type() const { return m_vt; }
    int16_t asI2() const { return m_vt == VT_I2 ? m_i2 : 0; }
    int32_t asI4() const;                          // VT_I4, VT_I2 or VT_BOOL
    VARIANT_BOOL asBool() const { return m_vt == VT_BOOL ? m_bool : VARIANT_FALSE; }
    HRESULT asError() const { return m_vt == VT_ERROR ? m_scode : S_OK; }
    const BStr& asString() const { return m_str; }
    IDispatch* asDispatch() const;                 // not counted; null for other types
    IUnknown* asUnknown() const;                   // VT_UNKNOWN or VT_DISPATCH
    VARIANT_BOOL* asBoolRef() const { return m_vt == (VT_BYREF | VT_BOOL) ? m_boolRef : nullptr; }
    bool isMissing() const { return m_vt == VT_ERROR && m_scode == DISP_E_PARAMNOTFOUND; }

    void swap(Variant& other) noexcept;

private:
    VARTYPE m_vt = VT_EMPTY;
    union {
        int16_t m_i2;
        int32_t m_i4;
        VARIANT_BOOL m_bool;
        HRESULT m_scode;
        IUnknown* m_unk;
        VARIANT_BOOL* m_boolRef;
        int64_t m_bits = 0;
    };
    BStr m_str;
};
