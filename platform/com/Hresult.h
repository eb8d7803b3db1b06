// Result codes of the component layer: success and failure values and their printed form.
#pragma once
#include <cstdint>
#include <string>

using HRESULT = int32_t;

// Reinterprets the bits as signed, so codes with the top bit set, such as 0x80070057, become
// negative.
constexpr HRESULT hresultFrom(uint32_t bits) { return static_cast<HRESULT>(bits); }
// The sign bit marks failure. S_OK, S_FALSE and every `successCode` value are non-negative and
// count as success.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A success code that carries a number (the count of menu items added, for example).
constexpr HRESULT successCode(uint16_t value) { return static_cast<HRESULT>(value); }
// Keeps the low 16 bits: `successCode(3)` gives 3, and E_INVALIDARG gives 0x0057.
constexpr uint16_t hresultCode(HRESULT hr) { return static_cast<uint16_t>(static_cast<uint32_t>(hr) & 0xFFFFu); }

// Both of these succeed. A caller that needs a plain yes must compare with S_OK, as
// `freeUnusedLibraries` does.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresultFrom(0x80004001u);
constexpr HRESULT E_NOINTERFACE = hresultFrom(0x80004002u);
constexpr HRESULT E_POINTER = hresultFrom(0x80004003u);
constexpr HRESULT E_ABORT = hresultFrom(0x80004004u);
constexpr HRESULT E_FAIL = hresultFrom(0x80004005u);
constexpr HRESULT E_UNEXPECTED = hresultFrom(0x8000FFFFu);
// The 0x8007 codes wrap system error numbers in their low word.
constexpr HRESULT E_ACCESSDENIED = hresultFrom(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = hresultFrom(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = hresultFrom(0x80070057u);
// Class and registry codes: the loader returns REGDB_E_CLASSNOTREG for failed lookups, and
// CO_E_DLLNOTFOUND and CO_E_ERRORINDLL for failed loads.
constexpr HRESULT CLASS_E_NOAGGREGATION = hresultFrom(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresultFrom(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = hresultFrom(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = hresultFrom(0x80040151u);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresultFrom(0x80040154u);
constexpr HRESULT CO_E_DLLNOTFOUND = hresultFrom(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = hresultFrom(0x800401F9u);
// The dispatch codes come from `DispatchImpl`: DISP_E_UNKNOWNNAME from name lookups,
// DISP_E_MEMBERNOTFOUND and DISP_E_BADPARAMCOUNT from `Invoke`.
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresultFrom(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresultFrom(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresultFrom(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresultFrom(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresultFrom(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = hresultFrom(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresultFrom(0x8002000Eu);
// Connection-point codes for advising and unadvising sinks.
constexpr HRESULT CONNECT_E_NOCONNECTION = hresultFrom(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = hresultFrom(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresultFrom(0x80040202u);
// Data-object codes; `FileDataObject` answers DV_E_FORMATETC to any request other than CF_HDROP.
constexpr HRESULT DV_E_FORMATETC = hresultFrom(0x80040064u);
constexpr HRESULT DV_E_LINDEX = hresultFrom(0x80040068u);
constexpr HRESULT DV_E_TYMED = hresultFrom(0x80040069u);
constexpr HRESULT DV_E_DVASPECT = hresultFrom(0x8004006Bu);

// "0x80070057", as the tools print every result.
std::string hresultText(HRESULT hr);
