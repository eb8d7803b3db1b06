// The office add-in: connection to the host, the command bar and button, and the button's click.
#include "CAddin.h"

#include "AddinResources.h"
#include "Hooks.h"
#include "MailFileName.h"

#include "Home.h"
#include "Launcher.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The same text serves as the command bar's name, the button's caption, its tooltip and its tag.
constexpr const char* ButtonText = "Check into Quillet";
constexpr const char* WarningCaption = "Warning";
// Only selected items whose MessageClass equals this text exactly are saved. Every other item in
// the selection is skipped.
constexpr const char* MailMessageClass = "IPM.Note";

// The module-wide application reference of Outlook, Project and PowerPoint.
ComPtr<IDispatch>& globalApplication()
{
    // The reference is set in OnConnection for Outlook, Project and PowerPoint and read by
    // clickDocument for Project and PowerPoint. Only the object that set it clears it, in its
    // destructor.
    static ComPtr<IDispatch> application;
    return application;
}

bool isHost(OfficeHost host)
{
    return addinTraits().host == host;
}

// Two dispatch steps are needed: the name is resolved to a DISPID, then the property is read. If
// the name lookup fails, its HRESULT is returned as is.
HRESULT getByName(IDispatch* target, const char* name, Variant& result)
{
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = dispatchIdOf(target, name, id); FAILED(hr))
        return hr;
    return dispatchGet(target, id, result);
}

HRESULT putByName(IDispatch* target, const char* name, Variant value)
{
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = dispatchIdOf(target, name, id); FAILED(hr))
        return hr;
    return dispatchPut(target, id, std::move(value));
}

HRESULT callByName(IDispatch* target, const char* name, std::vector<Variant> args, Variant* result = nullptr)
{
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = dispatchIdOf(target, name, id); FAILED(hr))
        return hr;
    return dispatchCall(target, id, std::move(args), result);
}

// A dispatch reference out of a result; null when the result holds none.
ComPtr<IDispatch> dispatchOf(const Variant& value)
{
    return ComPtr<IDispatch>(value.asDispatch());
}

// Puts back what the user had on the clipboard when it goes out of scope.
class ClipboardKeeper {
public:
    // The snapshot is taken on construction, before AddCommandBarButton empties the clipboard. The
    // destructor empties the clipboard again and puts the saved content back only if it had a
    // format. So a clipboard that was empty before ends up empty, without the face. If the
    // clipboard cannot be opened, nothing is put back.
    ClipboardKeeper() : m_saved(GetClipboardContent()) {}
    ~ClipboardKeeper()
    {
        if (!OpenClipboard(nullptr))
            return;
        EmptyClipboard();
        if (m_saved.format != 0)
            SetClipboardContent(m_saved);
        CloseClipboard();
    }
    ClipboardKeeper(const ClipboardKeeper&) = delete;
    ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

private:
    ClipboardContent m_saved;
};

// activeDocument is null for Outlook and Project. Project reads its active project by DISPID
// instead, and Outlook clicks go to clickMail.
struct DocumentMembers {
    const char* activeDocument;
    const char* neverSaved;
    const char* readOnly;
    const char* program;   // the program the messages name
};

// What the user is told when the host could not save the document: the file on disk is older
// than what the user sees, so it is not checked in.
std::string saveFailedMessage(const char* program, HRESULT hr)
{
    // "0x", eight hex digits and the terminator need 11 of the 16 bytes; E_FAIL, for example,
    // prints as "0x80004005".
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return std::string("The document could not be saved (error ") + code + "), so it was not checked into " + program
           + ".";
}

DocumentMembers documentMembers()
{
    constexpr const char* NeverSavedQuillet = "This is a new file, save your file before check it into Quillet!";
    constexpr const char* ReadOnlyQuillet =
        "The file you are checking into is readonly, can't save your changes.Do you want to continue to check this "
        "file into Quillet anyway?";
    constexpr const char* NeverSavedOskavel = "This is a new file, save your file before check it into Oskavel!";
    constexpr const char* ReadOnlyOskavel =
        "The file you are checking into is readonly, can't save your changes.Do you want to continue to check this "
        "file into Oskavel anyway?";
    // Word, Excel and PowerPoint name one check-in program in their messages, while Visio and the
    // default case name the other. The default also covers Outlook and Project.
    switch (addinTraits().host) {
    case OfficeHost::PowerPoint:
        return {"ActivePresentation", NeverSavedQuillet, ReadOnlyQuillet, "Quillet"};
    case OfficeHost::Excel:
        return {"ActiveWorkbook", NeverSavedQuillet, ReadOnlyQuillet, "Quillet"};
    case OfficeHost::Word:
        return {"ActiveDocument", NeverSavedQuillet, ReadOnlyQuillet, "Quillet"};
    case OfficeHost::Visio:
        return {"ActiveDocument", NeverSavedOskavel, ReadOnlyOskavel, "Oskavel"};
    default:
        return {nullptr, NeverSavedOskavel, ReadOnlyOskavel, "Oskavel"};
    }
}

// Removes the folder named by `path` at the end of a scope when it is still empty by then.
class FolderRemovedWhenEmpty {
public:
    // The path is held by reference. clickMail creates the guard while the folder string is still
    // empty and fills it in later, and the destructor sees the final value. The string must
    // therefore be declared before the guard so it outlives it.
    explicit FolderRemovedWhenEmpty(const std::string& path) : m_path(path) {}
    ~FolderRemovedWhenEmpty()
    {
        // rmdir removes only an empty folder, so saved mails are never touched.
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    FolderRemovedWhenEmpty(const FolderRemovedWhenEmpty&) = delete;
    FolderRemovedWhenEmpty& operator=(const FolderRemovedWhenEmpty&) = delete;

private:
    const std::string& m_path;
};

// Only the Excel click path asks this before going on.
bool homeIsUsable()
{
    Home home;
    return Home::fromEnvironment(home) == HomeStatus::Ok;
}
}  // namespace

// The Click handler takes the button and the cancel flag by position. Any argument that is absent,
// or of another type, reaches OnButtonClick as null.
CAddin::CAddin()
    : m_sink(DIID_CommandBarButtonEvents, {{DISPID_Click, [this](DispParams& params) {
                                                IDispatch* ctrl = params.args.size() > 0 ? params.args[0].asDispatch() : nullptr;
                                                VARIANT_BOOL* cancel = params.args.size() > 1 ? params.args[1].asBoolRef() : nullptr;
                                                OnButtonClick(ctrl, cancel);
                                            }}})
{
}

// Unadvising here covers an object released without OnDisconnection or OnBeginShutdown having been
// called.
CAddin::~CAddin()
{
    m_sink.unadvise();
    // The module-wide reference goes with the object that took it, while the host still lives.
    if (m_ownsGlobalApplication)
        globalApplication() = nullptr;
}

// Each entry gives the name, DISPID, call kind, argument count and handler that Invoke and
// GetIDsOfNames go by; the counts are 4, 2, 1, 1 and 1.
std::span<const DispMember<CAddin>> CAddin::dispatchMembers()
{
    static const DispMember<CAddin> members[] = {
        {"OnConnection", DISPID_OnConnection, DISPATCH_METHOD, 4, &CAddin::callOnConnection},
        {"OnDisconnection", DISPID_OnDisconnection, DISPATCH_METHOD, 2, &CAddin::callOnDisconnection},
        {"OnAddInsUpdate", DISPID_OnAddInsUpdate, DISPATCH_METHOD, 1, &CAddin::callOnAddInsUpdate},
        {"OnStartupComplete", DISPID_OnStartupComplete, DISPATCH_METHOD, 1, &CAddin::callOnStartupComplete},
        {"OnBeginShutdown", DISPID_OnBeginShutdown, DISPATCH_METHOD, 1, &CAddin::callOnBeginShutdown},
    };
    return members;
}

// IDispatch resolves to the IDTExtensibility2 base, so both dual interfaces reach one IDispatch.
// Any other IID yields null.
void* CAddin::interfaceFor(const IID& iid)
{
    if (iid == IDispatch::iid || iid == IDTExtensibility2::iid)
        return static_cast<IDTExtensibility2*>(this);
    if (iid == addinTraits().ownIid)
        return static_cast<IAddinOwn*>(this);
    return nullptr;
}

// The class inherits IDispatch twice, once through IDTExtensibility2 and once through IAddinOwn.
// These overrides send both to the one DispatchImpl implementation.
HRESULT CAddin::GetTypeInfoCount(unsigned* count)
{
    return DispatchImpl<CAddin, IDTExtensibility2>::GetTypeInfoCount(count);
}

HRESULT CAddin::GetIDsOfNames(const std::string* names, unsigned count, LCID lcid, DISPID* ids)
{
    return DispatchImpl<CAddin, IDTExtensibility2>::GetIDsOfNames(names, count, lcid, ids);
}

HRESULT CAddin::Invoke(DISPID id, LCID lcid, uint16_t flags, DispParams* params, Variant* result)
{
    return DispatchImpl<CAddin, IDTExtensibility2>::Invoke(id, lcid, flags, params, result);
}

HRESULT CAddin::callOnConnection(DispParams& params, Variant*)
{
    // The application, the connect mode and the add-in instance are read as the first three
    // positional arguments. The custom array is passed on as null.
    return OnConnection(params.args[0].asDispatch(), params.args[1].asI4(), params.args[2].asDispatch(), nullptr);
}

HRESULT CAddin::callOnDisconnection(DispParams& params, Variant*)
{
    return OnDisconnection(params.args[0].asI4(), nullptr);
}

HRESULT CAddin::callOnAddInsUpdate(DispParams&, Variant*)
{
    return OnAddInsUpdate(nullptr);
}

HRESULT CAddin::callOnStartupComplete(DispParams&, Variant*)
{
    return OnStartupComplete(nullptr);
}

HRESULT CAddin::callOnBeginShutdown(DispParams&, Variant*)
{
    return OnBeginShutdown(nullptr);
}

HRESULT CAddin::OnConnection(IDispatch* application, int32_t, IDispatch*, AddinCustom*)
{
    if (!application)
        return E_POINTER;
    ComPtr<IDispatch> app;
    // The host's object must answer the application IID from the traits. If it does not, the
    // connection fails with that HRESULT and no bar is made.
    HRESULT hr = application->QueryInterface(addinTraits().applicationIid, app.putVoid());
    if (FAILED(hr))
        return hr;

    ComPtr<IDispatch> commandBars;
    Variant value;
    switch (addinTraits().host) {
    case OfficeHost::Outlook:
        globalApplication() = app;
        m_ownsGlobalApplication = true;
        // Started without an Explorer window (by automation, say): no bar, no button.
        if (FAILED(getByName(app.get(), "ActiveExplorer", value)) || !value.asDispatch())
            return S_OK;
        m_pExplorer = dispatchOf(value);
        if (FAILED(getByName(m_pExplorer.get(), "CommandBars", value)) || !value.asDispatch())
            return S_OK;
        commandBars = dispatchOf(value);
        break;
    case OfficeHost::Project:
        globalApplication() = app;
        m_ownsGlobalApplication = true;
        // Project's command bars are read by a fixed DISPID. The other hosts look up "CommandBars"
        // by name.
        hr = dispatchGet(app.get(), DISPID_ProjectCommandBars, value);
        if (FAILED(hr))
            return hr;
        commandBars = dispatchOf(value);
        break;
    case OfficeHost::PowerPoint:
        globalApplication() = app;
        m_ownsGlobalApplication = true;
        hr = getByName(app.get(), "CommandBars", value);
        if (FAILED(hr))
            return hr;
        commandBars = dispatchOf(value);
        break;
    case OfficeHost::Word:
    case OfficeHost::Excel:
    case OfficeHost::Visio:
        // Word, Excel and Visio keep the application only in this member and leave the module-wide
        // reference alone.
        m_spApplication = app;
        hr = getByName(app.get(), "CommandBars", value);
        if (FAILED(hr))
            return hr;
        commandBars = dispatchOf(value);
        break;
    }
    // A successful read that holds no dispatch reference still ends the connection.
    if (!commandBars)
        return E_POINTER;
    return AddCommandBarButton(commandBars.get());
}

HRESULT CAddin::AddCommandBarButton(IDispatch* commandBars)
{
    Variant value;
    // The bar is added at the top. The last argument is -1, the VARIANT_BOOL true value, passed as
    // a 2-byte integer.
    HRESULT hr = callByName(commandBars, "Add",
                            {Variant::string(ButtonText), Variant::i4(msoBarTop), Variant::missing(), Variant::i2(-1)},
                            &value);
    if (FAILED(hr))
        return hr;
    const ComPtr<IDispatch> bar = dispatchOf(value);
    if (!bar)
        return E_POINTER;
    if (FAILED(hr = getByName(bar.get(), "Controls", value)))
        return hr;
    const ComPtr<IDispatch> controls = dispatchOf(value);
    if (!controls)
        return E_POINTER;
    hr = callByName(controls.get(), "Add",
                    {Variant::i4(msoControlButton), Variant::missing(), Variant::missing(), Variant::missing(),
                     Variant::i2(-1)},
                    &value);
    if (FAILED(hr))
        return hr;
    if (!value.asDispatch())
        return E_POINTER;
    ComPtr<IDispatch> button;
    // Properties and PasteFace are set through the CommandBarButton interface, and the click sink
    // is advised on it.
    if (FAILED(hr = value.asDispatch()->QueryInterface(IID_CommandBarButton, button.putVoid())))
        return hr;

    const HBITMAP face = loadAddinBitmap(addinTraits().faceBitmap);
    {
        // The face travels through the clipboard; what the user had there comes back afterwards.
        ClipboardKeeper keeper;
        // The clipboard is closed again before PasteFace so the host can open it and read the
        // bitmap.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            SetClipboardData(CF_BITMAP, face);
            CloseClipboard();
        }
        // Style and PasteFace sit inside the keeper's scope, so the user's clipboard comes back
        // only after the paste. An early return here still restores it through the destructor.
        if (FAILED(hr = putByName(button.get(), "Style", Variant::i4(msoButtonIconAndCaption))))
            return hr;
        if (FAILED(hr = callByName(button.get(), "PasteFace", {})))
            return hr;
    }
    // The chain stops at the first property that fails, and hr holds that failure. The bar then
    // stays hidden and the button is not stored.
    if (FAILED(hr = putByName(button.get(), "Visible", Variant::boolean(true)))
        || FAILED(hr = putByName(button.get(), "Caption", Variant::string(ButtonText)))
        || FAILED(hr = putByName(button.get(), "Enabled", Variant::boolean(true)))
        || FAILED(hr = putByName(button.get(), "TooltipText", Variant::string(ButtonText)))
        || FAILED(hr = putByName(button.get(), "Tag", Variant::string(ButtonText)))
        || FAILED(hr = putByName(bar.get(), "Visible", Variant::boolean(true))))
        return hr;

    // The button is stored only after every property was set.
    m_spButton = button;
    // Outlook, Project and PowerPoint copy the module-wide reference into the member. Excel keeps
    // a second copy that OnDisconnection clears.
    switch (addinTraits().host) {
    case OfficeHost::Outlook:
    case OfficeHost::Project:
    case OfficeHost::PowerPoint:
        m_spApplication = globalApplication();
        break;
    case OfficeHost::Excel:
        m_spApplication2 = m_spApplication;
        break;
    default:
        break;
    }
    // Advising comes last, so a failure at any earlier step leaves no click connected. Its result
    // becomes OnConnection's result.
    return m_sink.advise(m_spButton.get());
}

HRESULT CAddin::unadviseSink()
{
    // Not advised (never, or already at shutdown) is nothing to undo.
    return m_sink.advised() ? m_sink.unadvise() : S_OK;
}

// If unadvising fails, Project, PowerPoint and Excel return the failure and keep their references.
// Outlook answers E_NOTIMPL whatever happened. Excel clears only its second reference. Word and
// Visio keep both references until the object goes.
HRESULT CAddin::OnDisconnection(int32_t, AddinCustom*)
{
    // The sink goes first in every add-in, so no click can reach an add-in the host let go.
    const HRESULT hr = unadviseSink();
    switch (addinTraits().host) {
    case OfficeHost::Outlook:
        return E_NOTIMPL;
    case OfficeHost::Project:
    case OfficeHost::PowerPoint:
        if (FAILED(hr))
            return hr;
        m_spButton = nullptr;
        m_spApplication = nullptr;
        return S_OK;
    case OfficeHost::Excel:
        if (FAILED(hr))
            return hr;
        m_spButton = nullptr;
        m_spApplication2 = nullptr;
        return S_OK;
    default:
        return S_OK;
    }
}

HRESULT CAddin::OnAddInsUpdate(AddinCustom*)
{
    return isHost(OfficeHost::Outlook) ? E_NOTIMPL : S_OK;
}

HRESULT CAddin::OnStartupComplete(AddinCustom*)
{
    return isHost(OfficeHost::Outlook) ? E_NOTIMPL : S_OK;
}

HRESULT CAddin::OnBeginShutdown(AddinCustom*)
{
    // The result is ignored here. A later OnDisconnection finds the sink no longer advised and
    // gets S_OK from unadviseSink.
    unadviseSink();
    return isHost(OfficeHost::Outlook) ? E_NOTIMPL : S_OK;
}

// The cancel flag is never written, so the host's default action for the click is left as it is.
void CAddin::OnButtonClick(IDispatch* ctrl, VARIANT_BOOL*)
{
    if (isHost(OfficeHost::Outlook))
        clickMail();
    else
        clickDocument(ctrl);
}

void CAddin::clickDocument(IDispatch* ctrl)
{
    const OfficeHost host = addinTraits().host;
    const bool project = host == OfficeHost::Project;
    // Project and PowerPoint read the module-wide reference; Word, Excel and Visio read their own
    // member.
    const ComPtr<IDispatch> app =
        project || host == OfficeHost::PowerPoint ? globalApplication() : m_spApplication;
    Variant value;
    if (project) {
        // Project answers a click only when its name is not exactly this text.
        if (!app || FAILED(dispatchGet(app.get(), DISPID_ProjectName, value)))
            return;
        if (value.asString().utf8() == "Microsoft Project")
            return;
    }
    // PowerPoint ignores a click that came without the clicked control.
    if (!app || (host == OfficeHost::PowerPoint && !ctrl))
        return;
    const DocumentMembers members = documentMembers();

    // Project reaches its active project, path, read-only flag, save and full name by fixed
    // DISPIDs. The other hosts reach the same members by name.
    HRESULT hr = project ? dispatchGet(app.get(), DISPID_ProjectActiveProject, value)
                         : getByName(app.get(), members.activeDocument, value);
    if (FAILED(hr) || !value.asDispatch())
        return;
    const ComPtr<IDispatch> document = dispatchOf(value);

    hr = project ? dispatchGet(document.get(), DISPID_ProjectPath, value) : getByName(document.get(), "Path", value);
    if (FAILED(hr))
        return;
    // An empty path means the document was never saved. The user is warned and nothing is checked
    // in.
    if (value.asString().empty()) {
        MessageBox(nullptr, members.neverSaved, WarningCaption, MB_OK);
        return;
    }
    // Excel checks the home environment before the read-only question and the save. The other
    // hosts reach the check-in step without this check.
    if (host == OfficeHost::Excel && !homeIsUsable())
        return;

    hr = project ? dispatchGet(document.get(), DISPID_ProjectReadOnly, value)
                 : getByName(document.get(), "ReadOnly", value);
    if (FAILED(hr))
        return;
    // Project counts any nonzero value as read-only, while the other hosts require exactly -1. A
    // value of 1, for example, is read-only only for Project.
    const bool readOnly = project ? value.asI4() != 0 : value.asI4() == -1;
    // Choosing OK on the read-only warning checks in the file as it is on disk, unsaved. Any other
    // answer stops the click.
    if (readOnly) {
        if (MessageBox(nullptr, members.readOnly, WarningCaption, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return;
    } else {
        // A save that fails leaves the file on disk older than what the user sees: no check-in.
        Variant saved;
        // Project saves through the application and returns a result. The others call Save on the
        // document and ignore any result.
        hr = project ? dispatchCall(app.get(), DISPID_ProjectSave, {}, &saved) : callByName(document.get(), "Save", {});
        if (SUCCEEDED(hr) && project && saved.type() == VT_BOOL && saved.asBool() == VARIANT_FALSE)
            hr = E_FAIL;   // Project answers a save it could not do with false
        if (FAILED(hr)) {
            MessageBox(nullptr, saveFailedMessage(members.program, hr), WarningCaption, MB_OK | MB_ICONWARNING);
            return;
        }
    }

    hr = project ? dispatchGet(document.get(), DISPID_ProjectFullName, value)
                 : getByName(document.get(), "FullName", value);
    if (FAILED(hr) || value.asString().empty())
        return;
    // A failed start is only traced; the user is not told.
    const int rc = StartStowletFromEnvironment(value.asString().utf8());
    if (rc != 0)
        comTrace("%s: the check-in program was not started (error %d)", addinTraits().name, rc);
}

void CAddin::clickMail()
{
    if (!m_pExplorer)
        return;
    Variant value;
    if (FAILED(getByName(m_pExplorer.get(), "Selection", value)) || !value.asDispatch())
        return;
    const ComPtr<IDispatch> selection = dispatchOf(value);
    if (FAILED(getByName(selection.get(), "Count", value)))
        return;
    // An empty selection, or a count that is not positive, ends the click before anything is
    // created.
    const int32_t count = value.asI4();
    if (count <= 0)
        return;
    // The home environment must be valid before any folder is made, because the mails are saved
    // under its temp folder.
    Home home;
    if (Home::fromEnvironment(home) != HomeStatus::Ok)
        return;

    // Each click saves into a folder of its own, so a mail still waiting for its check-in
    // program is not overwritten by a later click. A folder no mail was saved into goes again.
    std::string folder;
    const FolderRemovedWhenEmpty emptyFolder(folder);
    std::set<std::string> usedNames;
    // Outlook's collection is 1-based, so items run from 1 to count.
    for (int32_t i = 1; i <= count; ++i) {
        if (FAILED(callByName(selection.get(), "Item", {Variant::i4(i)}, &value)) || !value.asDispatch())
            return;   // an item that cannot be fetched ends the click
        const ComPtr<IDispatch> item = dispatchOf(value);
        Variant messageClass;
        // An item whose class cannot be read counts as a non-mail and is skipped.
        if (FAILED(getByName(item.get(), "MessageClass", messageClass))
            || messageClass.asString().utf8() != MailMessageClass)
            continue;
        ComPtr<IDispatch> mail;
        if (FAILED(item->QueryInterface(IID_MailItem, mail.putVoid())) || !mail)
            continue;
        Variant subject;
        if (FAILED(getByName(mail.get(), "Subject", subject)))
            continue;
        // The folder is made on the first mail that passes every check. A selection with no such
        // mail therefore creates no folder.
        if (folder.empty()) {
            folder = makeMailFolder(home.temp());
            if (folder.empty()) {
                comTrace("%s: no folder for the mails under %s", addinTraits().name, home.temp().c_str());
                return;
            }
        }
        // usedNames lives across the loop, so two mails with the same subject get different names
        // in the same folder.
        const std::string path = folder + "/" + mailFileName(subject.asString().utf8(), usedNames);
        // A mail that fails to save is skipped, and the loop goes on with the next item.
        if (FAILED(callByName(mail.get(), "SaveAs", {Variant::string(path), Variant::i4(olMSG)})))
            continue;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            continue;   // nothing to check in
        // Each saved mail starts its own check-in program. A nonzero result is only traced.
        const int rc = StartStowletFromEnvironment(path);
        if (rc != 0)
            comTrace("%s: the check-in program was not started for %s (error %d)", addinTraits().name, path.c_str(), rc);
    }
}
