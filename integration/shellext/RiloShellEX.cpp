// RiloShellEX: the server library of the context-menu handler, its registration and its exports.
#include "CFennimo.h"

#include "Registry.h"

namespace {
constexpr const char* ClassText = "Fennimo Class";
constexpr const char* ProgId = "RiloShellEX.Fennimo";
constexpr const char* VersionedProgId = "RiloShellEX.Fennimo.1";
constexpr const char* ApprovedKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// The script writes the versioned ProgID, the version-independent ProgID with CurVer pointing at
// it, and CLSID\<clsid>. The CLSID parent is NoRemove, so unregistering never deletes the shared
// key. The class key is ForceRemove, so its whole subtree goes with it.
RegistrarScript registrationScript()
{
    using Mode = RegKeySpec::Mode;
    const std::string clsid = CLSID_Fennimo.text();
    RegistrarScript script;
    script.root = RegRoot::ClassesRoot;
    script.keys = {
        {VersionedProgId, Mode::Normal, ClassText, {}, {{"CLSID", Mode::Normal, clsid, {}, {}}}},
        {ProgId, Mode::Normal, ClassText, {},
         {{"CLSID", Mode::Normal, clsid, {}, {}}, {"CurVer", Mode::Normal, VersionedProgId, {}, {}}}},
        {"CLSID", Mode::NoRemove, std::nullopt, {},
         {{clsid, Mode::ForceRemove, ClassText, {{"AppID", ""}},
           {
               {"ProgID", Mode::Normal, VersionedProgId, {}, {}},
               {"VersionIndependentProgID", Mode::Normal, ProgId, {}, {}},
               {"Programmable", Mode::ForceRemove, std::nullopt, {}, {}},
               {"InprocServer32", Mode::Normal, "%MODULE%", {{"ThreadingModel", "Apartment"}}, {}},
               {"TypeLib", Mode::Normal, LIBID_RiloShellEXLib.text(), {}, {}},
           }}}},
    };
    return script;
}

TypeLibInfo typeLibrary()
{
    return {LIBID_RiloShellEXLib, 1, 0, "RiloShellEX 1.0 Type Library", {{IFennimo::iid, "IFennimo"}}};
}
}  // namespace

ComModule& CFennimo::module()
{
    // This function-local static is built on the first call and shared by all four exports and by
    // CFennimo. It carries the one class factory, the registration script and the type library.
    static ComModule module({{CLSID_Fennimo, &ClassFactory<CFennimo>::create}}, {registrationScript()},
                            {typeLibrary()});
    return module;
}

COM_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return CFennimo::module().canUnloadNow();
}

COM_SERVER_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out)
{
    return CFennimo::module().getClassObject(clsid, iid, out);
}

COM_SERVER_EXPORT HRESULT DllRegisterServer()
{
    // DllRegisterServer and DllUnregisterServer each pass their own address to the module.
    return CFennimo::module().registerServer(reinterpret_cast<const void*>(&DllRegisterServer));
}

COM_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    // An approval some installer may have given the handler goes with it; failures do not matter.
    Registry registry;
    // The result of deleteValue is not checked, so a missing value or a refused deletion never
    // stops the unregistering below.
    registry.deleteValue(RegRoot::LocalMachine, ApprovedKey, CLSID_Fennimo.text());
    return CFennimo::module().unregisterServer(reinterpret_cast<const void*>(&DllUnregisterServer));
}
