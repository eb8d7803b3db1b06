// Tests of the six office add-ins in the stand-in office host: registration, the command bar and
// button, failures while connecting, disconnection, and the document and mail clicks.
#include "FakeHome.h"
#include "Hooks.h"
#include "InprocLoader.h"
#include "OfficeInterfaces.h"
#include "OfficeModel.h"
#include "ProxyStub.h"
#include "ProcessRun.h"
#include "TempFolder.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

namespace {

// One row per add-in: the host it plugs into, its registry names and identifiers, the bitmap
// resource expected on its button, and the library path handed both to the registration program
// and to dlopen.
struct AddinCase {
    const char* name;
    OfficeApp app;
    const char* progId;
    const char* hostKey;
    const char* classText;
    const char* clsid;
    const char* libid;
    const char* iface;
    const char* iid;
    // Compared with the resourceId of the face the button pastes.
    int face;
    const char* library;
};

// MailClicks takes the first row as the OfficeApp::Outlook add-in, so that row must stay first.
const AddinCase Addins[] = {
    {"Ambrel", OfficeApp::Outlook, "Ambrel.CAddin", "Software\\Microsoft\\Office\\Outlook", "CAddin Class",
     "{F765B5B3-92C4-4162-834D-5F27EC0F533A}", "{78A97AD8-C73A-4AB6-9A06-0F47E987E40A}", "ICAddin",
     "{93468022-E59E-4F77-B360-9079C1277662}", 201, AMBREL_LIBRARY},
    {"Cindrel", OfficeApp::Project, "Cindrel.Addin", "Software\\Microsoft\\Office\\MS Project", "Addin Class",
     "{51776F73-0FA9-4897-89C0-19501379E821}", "{67ABC9B9-6F33-4E2B-BAC2-736E1AA957FE}", "IAddin",
     "{E4910C3E-1508-4A1D-AC8A-87E5313147D3}", 201, CINDREL_LIBRARY},
    {"Dovrel", OfficeApp::PowerPoint, "Dovrel.Addin", "Software\\Microsoft\\Office\\PowerPoint", "Addin Class",
     "{0624B027-BCC7-4725-9D11-5A698A60B49E}", "{A37C0C21-638F-46BF-9BBD-3FD5405D8417}", "IAddin",
     "{5467D5EE-741F-4E0A-ABBA-44EDC9732A13}", 201, DOVREL_LIBRARY},
    {"Estrel", OfficeApp::Word, "Estrel.Addin", "Software\\Microsoft\\Office\\Word", "Addin Class",
     "{840E096A-E467-4977-BEE7-583C6EB30D34}", "{2EBC39DE-1A44-440E-97E7-BD5408CC360C}", "IAddin",
     "{7BE18139-47E6-428E-A629-6C740AF2EE3B}", 203, ESTREL_LIBRARY},
    {"Fiorel", OfficeApp::Excel, "Fiorel.Addin", "Software\\Microsoft\\Office\\Excel", "Addin Class",
     "{CF688914-A761-4D05-AABF-80C738A0A83E}", "{F00CBDE7-3F85-4C7D-B06C-96F38D371383}", "IAddin",
     "{D696011E-7719-4F90-9F91-B74936DE8147}", 201, FIOREL_LIBRARY},
    {"Gantrel", OfficeApp::Visio, "Gantrel.Addin", "Software\\Microsoft\\visio", "Addin Class",
     "{A215249B-7897-42B9-9A61-73D55E86D9D4}", "{89D26760-34F0-4528-89C7-57FBA8D93FCC}", "IAddin",
     "{D84428F8-5601-4A9C-95B3-75CB66CBC0BC}", 201, GANTREL_LIBRARY},
};

// Falls back to the given path when realpath fails. Registration stores resolved library paths,
// which is why every comparison goes through this.
std::string realPath(const std::string& path)
{
    char resolved[4096];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Returns only the standard output of the dump program for one root; the exit code is not checked.
std::string dump(const char* root)
{
    return runProgram({REGDUMP_PROGRAM, root}).out;
}

// The five keys registration writes for the ProgID: the version-independent name, whose CurVer
// points at "<progId>.1", and that versioned name. Each of the two maps to the class identifier.
std::string expectedClasses(const AddinCase& a)
{
    const std::string lib = realPath(a.library);
    const std::string folder = lib.substr(0, lib.rfind('/'));
    const std::string clsidKey = std::string("CLSID\\") + a.clsid;
    const std::string q = "\"";
    return "[" + std::string(a.progId) + "]\n@=" + q + a.classText + q + "\n"
         + "[" + a.progId + "\\CLSID]\n@=" + q + a.clsid + q + "\n"
         + "[" + a.progId + "\\CurVer]\n@=" + q + a.progId + ".1" + q + "\n"
         + "[" + a.progId + ".1]\n@=" + q + a.classText + q + "\n"
         + "[" + a.progId + ".1\\CLSID]\n@=" + q + a.clsid + q + "\n";
}

// Under CLSID the dump lists two classes, both served by the same resolved library: the add-in's
// own server, and the proxy class registered under the interface identifier.
std::string expectedClsidAndLibrary(const AddinCase& a)
{
    const std::string lib = realPath(a.library);
    const std::string folder = lib.substr(0, lib.rfind('/'));
    const std::string c = std::string("CLSID\\") + a.clsid;
    const std::string q = "\"";
    const std::string server = "[" + c + "]\n@=" + q + a.classText + q + "\n\"AppID\"=\"\"\n"
         + "[" + c + "\\InprocServer32]\n@=" + q + lib + q + "\n\"ThreadingModel\"=\"Apartment\"\n"
         + "[" + c + "\\ProgID]\n@=" + q + a.progId + ".1" + q + "\n"
         + "[" + c + "\\Programmable]\n"
         + "[" + c + "\\TypeLib]\n@=" + q + a.libid + q + "\n"
         + "[" + c + "\\VersionIndependentProgID]\n@=" + q + a.progId + q + "\n";
    // The proxy class of the own interface, named by the interface's identifier.
    const std::string p = std::string("CLSID\\") + a.iid;
    const std::string proxy = "[" + p + "]\n@=\"PSFactoryBuffer\"\n[" + p + "\\InprocServer32]\n@=" + q + lib + q
                            + "\n\"ThreadingModel\"=\"Both\"\n";
    // The two classes are ordered by their identifier strings, as the dump sorts them. Both are
    // upper-case hex, so a plain comparison agrees with a case-blind one. For Ambrel, "{9346"
    // sorts before "{F765", so the proxy comes first.
    return "[CLSID]\n" + (std::string(a.clsid) < std::string(a.iid) ? server + proxy : proxy + server);
}

// ProxyStubClsid32 names the interface's own identifier, matching the proxy class expected under
// CLSID.
std::string expectedInterface(const AddinCase& a)
{
    const std::string q = "\"";
    return "[Interface]\n[Interface\\" + std::string(a.iid) + "]\n@=" + q + a.iface + q + "\n"
         + "[Interface\\" + a.iid + "\\NumMethods]\n@=\"7\"\n"
         + "[Interface\\" + a.iid + "\\ProxyStubClsid32]\n@=" + q + a.iid + q + "\n"
         + "[Interface\\" + a.iid + "\\TypeLib]\n@=" + q + a.libid + q + "\n\"Version\"=\"1.0\"\n";
}

// Declared ahead because expectedClassesRoot, defined next, needs it.
std::string expectedTypeLib(const AddinCase& a);

// The root's keys come sorted by name regardless of case.
std::string expectedClassesRoot(const AddinCase& a)
{
    // Each group is keyed by the lowercased name of its top key, so sorting the pairs orders the
    // groups as the dump does. For Ambrel, "ambrel.caddin" sorts before "clsid"; for Dovrel,
    // "dovrel.addin" falls between "clsid" and "interface".
    std::vector<std::pair<std::string, std::string>> groups = {
        {"clsid", expectedClsidAndLibrary(a)}, {"interface", expectedInterface(a)}, {"typelib", expectedTypeLib(a)}};
    std::string prog = a.progId;
    for (char& c : prog)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    groups.push_back({prog, expectedClasses(a)});
    std::sort(groups.begin(), groups.end());
    std::string out;
    for (const auto& group : groups)
        out += group.second;
    return out;
}

// Expects type library version 1.0 with locale 0 and a linux entry pointing at the resolved
// library, plus FLAGS 0 and the library's folder as HELPDIR.
std::string expectedTypeLib(const AddinCase& a)
{
    const std::string lib = realPath(a.library);
    const std::string folder = lib.substr(0, lib.rfind('/'));
    const std::string t = std::string("TypeLib\\") + a.libid;
    return "[TypeLib]\n[" + t + "]\n[" + t + "\\1.0]\n@=\"" + a.name + " 1.0 类型库\"\n[" + t + "\\1.0\\0]\n[" + t
         + "\\1.0\\0\\linux]\n@=\"" + lib + "\"\n[" + t + "\\1.0\\FLAGS]\n@=\"0\"\n[" + t + "\\1.0\\HELPDIR]\n@=\""
         + folder + "\"\n";
}

// The parents of the add-in's key, each on its line as regdump prints them.
std::string parentKeys(const AddinCase& a)
{
    std::string out;
    std::string path;
    std::string rest = std::string(a.hostKey) + "\\Addins";
    size_t start = 0;
    // Emits each prefix that ends before a backslash, then the whole path. A hostKey of A\B gives
    // [A], [A\B] and [A\B\Addins], one per line.
    for (;;) {
        const size_t slash = rest.find('\\', start);
        // On the last round slash is npos, and substr up to npos takes the whole string.
        path = rest.substr(0, slash);
        out += "[" + path + "]\n";
        if (slash == std::string::npos)
            return out;
        start = slash + 1;
    }
}

// The fields are built before SetUp runs, so the registry folder variable and the cleared home
// variable are already in place when the loader is made.
class OfficeAddins : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_loader = std::make_unique<InprocLoader>();
    }
    // Releases the loader before the fixture's fields are destroyed.
    void TearDown() override { m_loader.reset(); }

    // Registers the add-in and creates it the way its host does: through the ProgID of its key.
    ComPtr<IDTExtensibility2> create(const AddinCase& a)
    {
        // insert reports true only the first time a name is seen. Each add-in is therefore
        // registered once per test, unless a test erases its name.
        if (m_registered.insert(a.name).second) {
            EXPECT_EQ(runProgram({REGSVR_PROGRAM, a.library}).exitCode, 0) << a.name;
        }
        CLSID clsid;
        EXPECT_EQ(m_loader->clsidFromProgId(a.progId, clsid), S_OK) << a.name;
        ComPtr<IDTExtensibility2> addin;
        EXPECT_EQ(m_loader->createInstance(clsid, nullptr, IDTExtensibility2::iid, addin.putVoid()), S_OK) << a.name;
        return addin;
    }

    // Asks the library's own DllCanUnloadNow. With RTLD_NOLOAD, dlopen fails rather than loads, so
    // E_UNEXPECTED here means the library is no longer in the process. The dlclose balances the
    // reference that a successful dlopen added.
    static HRESULT canUnloadNow(const AddinCase& a)
    {
        void* handle = ::dlopen(a.library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!handle)
            return E_UNEXPECTED;
        const auto canUnload = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllCanUnloadNow"));
        const HRESULT hr = canUnload ? canUnload() : E_UNEXPECTED;
        ::dlclose(handle);
        return hr;
    }

    // A connected add-in in `host`, with every message box answered by `answer` and recorded.
    ComPtr<IDTExtensibility2> connect(const AddinCase& a, OfficeModel& host)
    {
        ComPtr<IDTExtensibility2> addin = create(a);
        EXPECT_EQ(addin->OnConnection(host.application(), 0, nullptr, nullptr), S_OK) << a.name;
        return addin;
    }
    // Earlier answers are dropped. Each recorded entry reads "caption|flags|text".
    void answerBoxes(int answer)
    {
        m_boxes.clear();
        setMessageBoxHook([this, answer](const std::string& caption, const std::string& text, unsigned flags) {
            m_boxes.push_back(caption + "|" + std::to_string(flags) + "|" + text);
            return answer;
        });
    }

    // Each test gets its own registry folder through TESSALY_REGISTRY_DIR. It is declared first
    // because m_registryVar reads its path while being constructed.
    TempDir m_registryDir;
    ScopedEnv m_registryVar{"TESSALY_REGISTRY_DIR", m_registryDir.path()};
    // FENNIMO_HOME starts out unset; the click tests set it per case.
    ScopedEnv m_homeVar{"FENNIMO_HOME", std::nullopt};
    std::unique_ptr<InprocLoader> m_loader;
    // Names of the add-ins that create() has registered in this test.
    std::set<std::string> m_registered;
    std::vector<std::string> m_boxes;
};

TEST_F(OfficeAddins, RegistrationAndUnregistration)
{
    for (const AddinCase& a : Addins) {
        // The HKCR dump must hold exactly this add-in's keys, since the previous round's
        // unregistration left only the empty top keys.
        ASSERT_EQ(runProgram({REGSVR_PROGRAM, a.library}).exitCode, 0) << a.name;
        EXPECT_EQ(dump("HKCR"), expectedClassesRoot(a)) << a.name;
        const std::string key = std::string(a.hostKey) + "\\Addins\\" + a.progId;
        EXPECT_EQ(dump("HKCU"), parentKeys(a) + "[" + key
                                    + "]\n\"CommandLineSafe\"=dword:1\n\"Description\"=\"Check into Fennimo\"\n"
                                      "\"FriendlyName\"=\"Check into Fennimo\"\n\"LoadBehavior\"=dword:3\n")
            << a.name;
        ASSERT_EQ(runProgram({REGSVR_PROGRAM, "-u", a.library}).exitCode, 0) << a.name;
        EXPECT_EQ(dump("HKCR"), "[CLSID]\n[Interface]\n[TypeLib]\n") << a.name;
        // The host's Addins key and its parents stay, though the add-in's key was the only one.
        EXPECT_EQ(dump("HKCU"), parentKeys(a)) << a.name;
        // Dropping the current-user file makes the next add-in's HKCU dump start empty. Without
        // this, the previous host's parent keys, which unregistration keeps, would also appear.
        std::filesystem::remove_all(m_registryDir.path() + "/HKEY_CURRENT_USER.txt");
    }
}

// The proxy class registered for the own interface is served by the add-in's library, before
// its own class, and holds the library while it lives.
TEST_F(OfficeAddins, ProxyClassOfTheOwnInterface)
{
    for (const AddinCase& a : Addins) {
        ASSERT_EQ(runProgram({REGSVR_PROGRAM, a.library}).exitCode, 0) << a.name;
        // The proxy class is looked up by the interface identifier.
        const CLSID proxy = *Guid::parse(a.iid);
        std::string library;
        ASSERT_EQ(m_loader->libraryOf(proxy, library), S_OK) << a.name;
        EXPECT_EQ(library, realPath(a.library)) << a.name;
        {
            // The inner scope ends the factory's life before canUnloadNow is asked again.
            ComPtr<IPSFactoryBuffer> factory;
            ASSERT_EQ(m_loader->getClassObject(proxy, IPSFactoryBuffer::iid, factory.putVoid()), S_OK) << a.name;
            // While the factory lives, the library reports that it cannot be unloaded.
            EXPECT_EQ(m_loader->canUnloadNow(proxy), S_FALSE) << a.name;
            // Starting from a non-null value shows that a refused CreateProxy clears its output.
            void* out = reinterpret_cast<void*>(1);
            EXPECT_EQ(factory->CreateProxy(nullptr, proxy, nullptr, &out), E_NOINTERFACE) << a.name;
            EXPECT_EQ(out, nullptr);
            ComPtr<IClassFactory> wrong;
            EXPECT_EQ(m_loader->getClassObject(proxy, IClassFactory::iid, wrong.putVoid()), E_NOINTERFACE) << a.name;
        }
        EXPECT_EQ(m_loader->canUnloadNow(proxy), S_OK) << a.name;
        // Exactly one library, the add-in's, is freed once nothing holds it.
        EXPECT_EQ(m_loader->freeUnusedLibraries(), 1) << a.name;
        ASSERT_EQ(runProgram({REGSVR_PROGRAM, "-u", a.library}).exitCode, 0) << a.name;
        // After unregistration the identifier no longer leads to a library.
        EXPECT_EQ(m_loader->libraryOf(proxy, library), REGDB_E_CLASSNOTREG) << a.name;
    }
}

TEST_F(OfficeAddins, ConnectingAddsTheBarAndButtonAndKeepsTheClipboard)
{
    // The property sets and calls expected on the button, in this order.
    const std::vector<std::string> buttonCalls = {
        "Style = 3", "PasteFace()", "Visible = true", "Caption = \"Check into Quillet\"", "Enabled = true",
        "TooltipText = \"Check into Quillet\"", "Tag = \"Check into Quillet\""};
    // Each add-in is connected once through its vtable and once through IDispatch.
    for (const bool lateBound : {false, true}) {
        for (const AddinCase& a : Addins) {
            const std::string what = std::string(a.name) + (lateBound ? " late bound" : " early bound");
            OfficeModel host(a.app);
            // The clipboard is filled before connecting, so the later checks show that pasting the
            // button face leaves the user's text and format as they were.
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            SetClipboardText("the user's text");
            CloseClipboard();
            {
                ComPtr<IDTExtensibility2> addin = create(a);
                ASSERT_TRUE(addin) << what;
                HRESULT hr;
                if (lateBound) {
                    DISPID id = 0;
                    ComPtr<IDispatch> dispatch = addin.as<IDispatch>();
                    // The lowercase name checks that name lookup ignores case.
                    ASSERT_EQ(dispatchIdOf(dispatch.get(), "onconnection", id), S_OK);
                    // The arguments mirror the early-bound call: application, mode 0, a null
                    // add-in object and an empty custom value.
                    hr = dispatchCall(dispatch.get(), id,
                                      {Variant::dispatch(host.application()), Variant::i4(0), Variant::dispatch(nullptr),
                                       Variant()});
                } else {
                    hr = addin->OnConnection(host.application(), 0, nullptr, nullptr);
                }
                EXPECT_EQ(hr, S_OK) << what;
                ASSERT_EQ(host.bars().size(), 1u) << what;
                EXPECT_EQ(host.bars()[0].name, "Check into Quillet");
                EXPECT_TRUE(host.bars()[0].visible);
                ASSERT_EQ(host.bars()[0].buttons.size(), 1u);
                EXPECT_EQ(host.bars()[0].buttons[0].puts, buttonCalls) << what;
                ASSERT_TRUE(host.bars()[0].buttons[0].face);
                EXPECT_EQ(host.bars()[0].buttons[0].face->resourceId, a.face);
                EXPECT_EQ(host.bars()[0].buttons[0].face->width, 16);
                EXPECT_EQ(GetClipboardContent().format, CF_TEXT) << what;
                EXPECT_EQ(GetClipboardContent().text, "the user's text") << what;
                const auto& log = host.log();
                EXPECT_NE(std::find(log.begin(), log.end(),
                                    "CommandBars.Add(\"Check into Quillet\", 1, missing, -1): 0x00000000"),
                          log.end())
                    << what;
                EXPECT_NE(std::find(log.begin(), log.end(),
                                    "CommandBarControls.Add(1, missing, missing, missing, -1): 0x00000000"),
                          log.end())
                    << what;
                // While the add-in is alive, its library reports that it cannot be unloaded.
                EXPECT_EQ(canUnloadNow(a), S_FALSE) << what;

                // The OfficeApp::Outlook add-in answers the four remaining methods with E_NOTIMPL;
                // every other add-in returns S_OK.
                const bool outlook = a.app == OfficeApp::Outlook;
                EXPECT_EQ(addin->OnAddInsUpdate(nullptr), outlook ? E_NOTIMPL : S_OK) << what;
                EXPECT_EQ(addin->OnStartupComplete(nullptr), outlook ? E_NOTIMPL : S_OK) << what;
                EXPECT_EQ(addin->OnBeginShutdown(nullptr), outlook ? E_NOTIMPL : S_OK) << what;
                EXPECT_EQ(addin->OnDisconnection(0, nullptr), outlook ? E_NOTIMPL : S_OK) << what;
                // After disconnection a click reaches no add-in.
                host.clearLog();
                host.click(0, 0);
                EXPECT_EQ(host.log(), std::vector<std::string>{"Click 0 sink(s)"}) << what;
            }
            // The add-in was released at the end of the block, so its library can be freed.
            m_loader->freeUnusedLibraries();
            EXPECT_EQ(canUnloadNow(a), E_UNEXPECTED) << what;   // released and unloaded
            // Unregistering and forgetting the name makes the late-bound round register afresh
            // through create().
            runProgram({REGSVR_PROGRAM, "-u", a.library});
            m_registered.erase(a.name);
        }
    }
}

TEST_F(OfficeAddins, FailuresWhileConnecting)
{
    // member names the host member that host.fail makes return an error.
    struct Failure {
        const char* member;
        bool outlookGoesOn;   // Outlook without command bars connects without a button
    };
    const Failure failures[] = {
        {"Application.CommandBars", true}, {"CommandBars.Add", false}, {"Controls.Add", false},
        {"Button.Style", false},           {"Button.Caption", false},  {"CommandBar.Visible", false},
        {"Advise", false},
    };
    for (const AddinCase& a : Addins) {
        for (const Failure& f : failures) {
            const std::string what = std::string(a.name) + " " + f.member;
            OfficeModel host(a.app);
            host.fail(f.member, E_ACCESSDENIED);
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            SetClipboardText("kept");
            CloseClipboard();
            ComPtr<IDTExtensibility2> addin = create(a);
            // Only the OfficeApp::Outlook add-in survives a failing CommandBars, and then without
            // a bar. Every other failure must come back from OnConnection unchanged.
            const bool goesOn = a.app == OfficeApp::Outlook && f.outlookGoesOn;
            EXPECT_EQ(addin->OnConnection(host.application(), 0, nullptr, nullptr), goesOn ? S_OK : E_ACCESSDENIED)
                << what;
            // The clipboard must stay intact whether the connection succeeds or not.
            EXPECT_EQ(GetClipboardContent().text, "kept") << what;
            if (goesOn) {
                EXPECT_TRUE(host.bars().empty()) << what;
            }
        }
        // Outlook started with no Explorer window: no bar, and success.
        if (a.app == OfficeApp::Outlook) {
            OfficeModel host(a.app);
            host.setExplorer(false);
            ComPtr<IDTExtensibility2> addin = create(a);
            EXPECT_EQ(addin->OnConnection(host.application(), 0, nullptr, nullptr), S_OK);
            EXPECT_TRUE(host.bars().empty());
        }
        ComPtr<IDTExtensibility2> addin = create(a);
        // A null application is refused.
        EXPECT_EQ(addin->OnConnection(nullptr, 0, nullptr, nullptr), E_POINTER) << a.name;
        // An application of another kind is refused. Every add-in gets Word except the
        // OfficeApp::Word one, which gets Excel, so none is ever handed its own host.
        OfficeModel other(a.app == OfficeApp::Word ? OfficeApp::Excel : OfficeApp::Word);
        EXPECT_EQ(addin->OnConnection(other.application(), 0, nullptr, nullptr), E_NOINTERFACE) << a.name;
    }
}

TEST_F(OfficeAddins, DocumentClicks)
{
    // The defaults describe a saved, writable, open document, an OK answer, a home that is set, a
    // working save and a click carrying its control. The later fields give the expected outcome.
    struct Case {
        const char* what;
        bool open = true;
        bool saved = true;
        bool readOnly = false;
        int answer = IDOK;
        bool homeSet = true;
        bool saveFails = false;
        bool withControl = true;
        const char* projectName = "Project";
        bool box = false;          // a message box is shown
        bool neverSavedBox = false;
        bool saveFailedBox = false;
        int saves = 0;
        bool starts = false;
    };
    // Designated initializers must follow the field order of Case.
    const Case cases[] = {
        {.what = "normal", .saves = 1, .starts = true},
        {.what = "never saved", .saved = false, .box = true, .neverSavedBox = true},
        {.what = "read-only, OK", .readOnly = true, .box = true, .starts = true},
        {.what = "read-only, Cancel", .readOnly = true, .answer = IDCANCEL, .box = true},
        {.what = "home unset", .homeSet = false, .saves = 1},
        {.what = "save fails", .saveFails = true, .box = true, .saveFailedBox = true},
        {.what = "no active document", .open = false},
        {.what = "no control", .withControl = false, .saves = 1, .starts = true},
        {.what = "named Microsoft Project", .projectName = "Microsoft Project", .saves = 1, .starts = true},
        {.what = "named Microsoft Project 2003", .projectName = "Microsoft Project 2003", .saves = 1, .starts = true},
    };
    // Kept alive until the end, so that one wait after all clicks checks that none of them started
    // Stowlet.
    std::vector<std::unique_ptr<FakeHome>> quiet;   // homes in which nothing may start
    for (const AddinCase& a : Addins) {
        // OfficeApp::Outlook handles mail, not documents; MailClicks covers it.
        if (a.app == OfficeApp::Outlook)
            continue;
        // The Project and Visio add-ins name Oskavel in their message boxes instead of Quillet.
        const bool oskavel = a.app == OfficeApp::Project || a.app == OfficeApp::Visio;
        for (const Case& c : cases) {
            const std::string what = std::string(a.name) + " " + c.what;
            auto home = std::make_unique<FakeHome>();
            // Quotes, an apostrophe and non-ASCII letters in the name check that the full name
            // reaches Stowlet as one unchanged argument.
            const std::string fullName = home->path() + "/temp/Q3 \"final\" Grüße 'v2'.doc";
            std::ofstream(fullName) << "document";
            m_homeVar.set(c.homeSet ? std::optional<std::string>(home->path()) : std::nullopt);
            OfficeModel host(a.app);
            host.setProjectName(c.projectName);
            // An empty path makes the document count as never saved.
            if (c.open)
                host.openDocument({c.saved ? home->path() + "/temp" : "", fullName, c.readOnly});
            if (c.saveFails)
                host.fail("Save", E_ACCESSDENIED);
            ComPtr<IDTExtensibility2> addin = connect(a, host);
            answerBoxes(c.answer);
            // The third argument says whether the click carries its control.
            host.click(0, 0, c.withControl);

            // What each host does differently from the table's common line.
            bool starts = c.starts;
            int saves = c.saves;
            bool box = c.box;
            // The Project add-in saves and starts nothing for the exact name of that row, while
            // the 2003 row goes through as usual.
            if (a.app == OfficeApp::Project && std::string(c.projectName) == "Microsoft Project")
                starts = false, saves = 0;
            // The PowerPoint add-in does nothing for a click without its control.
            if (a.app == OfficeApp::PowerPoint && !c.withControl)
                starts = false, saves = 0;
            if (a.app == OfficeApp::Excel && !c.homeSet)
                saves = 0;   // Excel looks at the home before anything else
            EXPECT_EQ(host.saveCount(), saves) << what;
            ASSERT_EQ(m_boxes.size(), box ? 1u : 0u) << what;
            if (box) {
                // Entries from answerBoxes read "caption|flags|text".
                const std::string program = oskavel ? "Oskavel" : "Quillet";
                const std::string expected =
                    c.neverSavedBox ? "Warning|0|This is a new file, save your file before check it into " + program + "!"
                    : c.saveFailedBox
                        ? "Warning|48|The document could not be saved (error 0x80070005), so it was not checked into "
                              + program + "."
                        : "Warning|49|The file you are checking into is readonly, can't save your changes.Do you want "
                          "to continue to check this file into " + program + " anyway?";
                EXPECT_EQ(m_boxes[0], expected) << what;
            }
            if (starts) {
                // Waits up to 10 seconds for the record of the last start.
                const auto args = home->arguments("Stowlet", 10);
                ASSERT_TRUE(args) << what;
                EXPECT_EQ(*args, (std::vector<std::string>{"-f", fullName})) << what;
            } else {
                // Homes where nothing may start are checked together at the end.
                quiet.push_back(std::move(home));
            }
            // Disconnects before the host goes out of scope at the end of the iteration.
            addin->OnDisconnection(0, nullptr);
        }
    }
    // The hook captures this fixture, so it is cleared before the test ends.
    setMessageBoxHook(nullptr);
    // settledStarts first waits until no script of that home is running, so a late start still
    // shows up as a failure.
    for (const auto& home : quiet)
        EXPECT_TRUE(home->settledStarts("Stowlet").empty()) << home->path();
}

TEST_F(OfficeAddins, MailClicks)
{
    // The first row of Addins, the OfficeApp::Outlook add-in.
    const AddinCase& ambrel = Addins[0];
    using Kind = OfficeItem::Kind;
    struct Case {
        const char* what;
        std::vector<OfficeItem> items;
        // The file names expected in this click's own folder.
        std::vector<std::string> files;   // saved and handed over, in order
        bool removeTemp = false;
        bool saveAsFails = false;
    };
    // 300 characters long. The saved name keeps 251 of them plus ".msg", 255 characters in all.
    const std::string longSubject(300, 's');
    // Expected names follow from the subjects. ':' and '?' become spaces, so "Quarterly: report?"
    // gives "Quarterly  report .msg". Only the message class "IPM.Note", exactly, is saved, the
    // contact is skipped, and a repeated subject gets " (2)".
    const Case cases[] = {
        {"two mails and a contact",
         {{Kind::Mail, "IPM.Note", "Quarterly: report?"}, {Kind::Other, "IPM.Contact", ""},
          {Kind::Mail, "IPM.Note", "Budget/2026"}},
         {"Quarterly  report .msg", "Budget 2026.msg"}},
        {"other message classes",
         {{Kind::Mail, "IPM.Note.SMIME", "a"}, {Kind::Mail, "ipm.note", "b"}, {Kind::Mail, "", "c"}},
         {}},
        {"a broken item ends the click",
         {{Kind::Mail, "IPM.Note", "first"}, {Kind::Broken, "", ""}, {Kind::Mail, "IPM.Note", "third"}},
         {"first.msg"}},
        {"replaced characters", {{Kind::Mail, "IPM.Note", "a/b\\c*d:e?f\"g<h>i|j\x01k\tl"}}, {"a b c d e f g h i j k l.msg"}},
        {"a long subject", {{Kind::Mail, "IPM.Note", longSubject}}, {std::string(251, 's') + ".msg"}},
        {"the same subject twice",
         {{Kind::Mail, "IPM.Note", "Minutes"}, {Kind::Mail, "IPM.Note", "Minutes"}},
         {"Minutes.msg", "Minutes (2).msg"}},
        {"no temp folder", {{Kind::Mail, "IPM.Note", "Hello"}}, {"Hello.msg"}, true},
        {"every save fails", {{Kind::Mail, "IPM.Note", "Hello"}, {Kind::Mail, "IPM.Note", "Again"}}, {}, false, true},
    };
    for (const Case& c : cases) {
        FakeHome home;
        m_homeVar.set(home.path());
        // The add-in must then create the temp folder itself and still save.
        if (c.removeTemp)
            std::filesystem::remove_all(home.path() + "/temp");
        OfficeModel host(OfficeApp::Outlook);
        host.select(c.items);
        if (c.saveAsFails)
            host.fail("SaveAs");
        ComPtr<IDTExtensibility2> addin = connect(ambrel, host);
        host.click(0, 0);
        // First waits for the expected number of starts, then for every script to end, so a start
        // beyond the expected ones is caught too.
        home.allStarts("Stowlet", c.files.size(), 10);
        const auto starts = home.settledStarts("Stowlet");
        // Every saved mail lies in this click's own folder under temp.
        std::vector<std::vector<std::string>> expected;
        std::string folder;
        if (!c.files.empty()) {
            // Only this click's folder should be under temp, so the last entry seen is that
            // folder.
            for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/temp"))
                folder = entry.path().string();
            EXPECT_NE(folder.find("/temp/mail-"), std::string::npos) << c.what;
            for (const std::string& file : c.files) {
                EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << c.what << ": " << file;
                expected.push_back({"-f", folder + "/" + file});
            }
            // settledStarts returns its list sorted, so the expected list is sorted the same way.
            std::sort(expected.begin(), expected.end());
        } else if (std::filesystem::exists(home.path() + "/temp")) {
            // No mail saved: no folder of this click is left behind.
            EXPECT_TRUE(std::filesystem::is_empty(home.path() + "/temp")) << c.what;
        }
        // With no files, expected stays empty and no start may have happened.
        EXPECT_EQ(starts, expected) << c.what;
        addin->OnDisconnection(0, nullptr);
    }

    // A mail saved by one click stays while a second click and the main program's start go by.
    FakeHome home;
    m_homeVar.set(home.path());
    OfficeModel host(OfficeApp::Outlook);
    host.select({{Kind::Mail, "IPM.Note", "Hello"}});
    ComPtr<IDTExtensibility2> addin = connect(ambrel, host);
    host.click(0, 0);
    // Two clicks on the same mail must save it into two different folders.
    host.click(0, 0);
    const auto starts = home.allStarts("Stowlet", 2, 10);
    ASSERT_EQ(starts.size(), 2u);
    // Element 1 of each start is the path that follows "-f".
    EXPECT_NE(starts[0][1], starts[1][1]);
    // The files handed to Stowlet must survive empty_temp_folder on temp.
    empty_temp_folder(home.path() + "/temp");
    EXPECT_TRUE(std::filesystem::exists(starts[0][1]));
    EXPECT_TRUE(std::filesystem::exists(starts[1][1]));

    // Outlook's other answers, and nothing saved without a home.
    EXPECT_EQ(addin->OnStartupComplete(nullptr), E_NOTIMPL);
    // With no home, the click must save and start nothing, so the count stays at the two earlier
    // starts.
    m_homeVar.set(std::nullopt);
    host.click(0, 0);
    EXPECT_EQ(home.settledStarts("Stowlet").size(), 2u);
}

}  // namespace
