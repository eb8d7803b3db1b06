// The add-in library: its module, registration data and the four exports.
#include "CAddin.h"

#include "OfficeAddinKeys.h"

#include <stdexcept>

namespace {
using Mode = RegKeySpec::Mode;

// Two scripts come out of this. The first, under the classes root, writes the versioned and
// version-independent ProgIDs and the CLSID key. The second, under the current user, writes the
// host's add-in key. For Ambrel the versioned ProgID is "Ambrel.CAddin.1", both ProgIDs point at
// the same CLSID, and CurVer names the versioned one.
std::vector<RegistrarScript> registrationScripts()
{
    const AddinTraits& t = addinTraits();
    const std::string clsid = t.clsid.text();
    const std::string versioned = std::string(t.progId) + ".1";
    RegistrarScript classes;
    classes.root = RegRoot::ClassesRoot;
    classes.keys = {
        {versioned, Mode::Normal, t.classText, {}, {{"CLSID", Mode::Normal, clsid, {}, {}}}},
        {t.progId, Mode::Normal, t.classText, {},
         {{"CLSID", Mode::Normal, clsid, {}, {}}, {"CurVer", Mode::Normal, versioned, {}, {}}}},
        {"CLSID", Mode::NoRemove, std::nullopt, {},
         {{clsid, Mode::ForceRemove, t.classText, {{"AppID", ""}},
           {
               {"ProgID", Mode::Normal, versioned, {}, {}},
               {"VersionIndependentProgID", Mode::Normal, t.progId, {}, {}},
               {"Programmable", Mode::ForceRemove, std::nullopt, {}, {}},
               {"InprocServer32", Mode::Normal, "%MODULE%", {{"ThreadingModel", "Apartment"}}, {}},
               {"TypeLib", Mode::Normal, t.libid.text(), {}, {}},
           }}}},
    };

    // The host's key and its parents stay when the add-in goes; only the add-in's key is its own.
    const OfficeAddinKey* key = officeAddinKey(t.name);
    // Every traits name needs an entry in officeAddinKey. Without one, this throws, and because
    // module() builds these scripts while initialising its static, the exception leaves module().
    if (!key)
        throw std::logic_error("add-in without a key");
    // Only this key is ForceRemove, so unregistering deletes it with all its values. "Addins" and
    // every parent above it are NoRemove.
    RegKeySpec addin{key->progId, Mode::ForceRemove, std::nullopt,
                     {{"FriendlyName", OfficeAddinText}, {"Description", OfficeAddinText}}, {},
                     {{"LoadBehavior", OfficeAddinLoadBehavior}, {"CommandLineSafe", OfficeAddinCommandLineSafe}}};
    RegKeySpec node{"Addins", Mode::NoRemove, std::nullopt, {}, {std::move(addin)}, {}};
    // The loop wraps the tree once for each path segment, from the last segment to the first. With
    // hostKey "A\B\C", the first pass gives C{Addins{…}} and cuts the path to "A\B". The next pass
    // gives B{C{…}}. The last pass finds no slash, makes A the outermost key and stops.
    std::string parents = key->hostKey;
    for (;;) {
        const size_t slash = parents.rfind('\\');
        node = RegKeySpec{slash == std::string::npos ? parents : parents.substr(slash + 1), Mode::NoRemove, std::nullopt,
                          {}, {std::move(node)}, {}};
        if (slash == std::string::npos)
            break;
        parents.resize(slash);
    }
    RegistrarScript user;
    user.root = RegRoot::CurrentUser;
    user.keys = {std::move(node)};
    return {std::move(classes), std::move(user)};
}

TypeLibInfo typeLibrary()
{
    const AddinTraits& t = addinTraits();
    // The type library is version 1.0. Its help text is the add-in's name plus a fixed suffix, and
    // it describes one interface: the add-in's own.
    return {t.libid, 1, 0, std::string(t.name) + " 1.0 类型库", {{t.ownIid, t.ownInterface}}};
}
// The own interface's proxy class carries the interface's identifier, as generated proxies do;
// the interface has IUnknown's three and IDispatch's four methods and none of its own.
ProxyStubInfo proxyStub()
{
    const AddinTraits& t = addinTraits();
    return {t.ownIid, t.ownInterface, 7, t.ownIid};
}
}  // namespace

ComModule& CAddin::module()
{
    // The module is built once, on the first call, and holds a single class entry: the traits'
    // CLSID mapped to CAddin's factory.
    static ComModule module({{addinTraits().clsid, &ClassFactory<CAddin>::create}}, registrationScripts(),
                            {typeLibrary()}, {proxyStub()});
    return module;
}

COM_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return CAddin::module().canUnloadNow();
}

COM_SERVER_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out)
{
    return CAddin::module().getClassObject(clsid, iid, out);
}

COM_SERVER_EXPORT HRESULT DllRegisterServer()
{
    // Each registration export hands the module the address of its own function, which lies inside
    // this library.
    return CAddin::module().registerServer(reinterpret_cast<const void*>(&DllRegisterServer));
}

COM_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    return CAddin::module().unregisterServer(reinterpret_cast<const void*>(&DllUnregisterServer));
}
