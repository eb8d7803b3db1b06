// The host side of in-process components: finds a class's library through the registry, loads
// it privately, creates objects through its class factory and unloads it when it allows.
#pragma once
#include "Registry.h"
#include "Unknown.h"

#include <map>
#include <string>

class InprocLoader {
public:
    InprocLoader();                            // the registry from the environment
    explicit InprocLoader(Registry registry);
    ~InprocLoader();                           // unloads what may be unloaded; the rest stays
    InprocLoader(const InprocLoader&) = delete;
    InprocLoader& operator=(const InprocLoader&) = delete;

    // HKEY_CLASSES_ROOT\<progId>\CLSID; REGDB_E_CLASSNOTREG when missing or malformed.
    HRESULT clsidFromProgId(const std::string& progId, CLSID& clsid) const;
    // HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32's default value.
    HRESULT libraryOf(const CLSID& clsid, std::string& path) const;
    // Loads the library (once) and asks its DllGetClassObject.
    HRESULT getClassObject(const CLSID& clsid, const IID& iid, void** out);
    HRESULT createInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out);
    // Asks each loaded library's DllCanUnloadNow and closes those that answer S_OK; returns how
    // many were closed.
    int freeUnusedLibraries();
    // The answer of DllCanUnloadNow of the loaded library that serves `clsid`; E_UNEXPECTED when
    // that library is not loaded (or exports no such function).
    HRESULT canUnloadNow(const CLSID& clsid) const;
    int loadedCount() const { return static_cast<int>(m_libraries.size()); }
    // The reason of the last load failure (the loader's message).
    const std::string& lastError() const { return m_lastError; }

private:
    struct Library {
        void* handle = nullptr;
        void* canUnloadNow = nullptr;
        void* getClassObject = nullptr;
    };
    Registry m_registry;
    std::map<std::string, Library> m_libraries;   // by path
    std::string m_lastError;
};
