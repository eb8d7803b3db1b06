// Tests of RiloShellEX through its exports and the loader, as a file manager uses it, and of
// the registration tools and explorer-host.
#include "ContextMenuHost.h"
#include "DataObject.h"
#include "Dispatch.h"
#include "InprocLoader.h"
#include "FakeHome.h"
#include "PathKind.h"
#include "ProcessRun.h"
#include "ServerModule.h"
#include "Shell.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TimedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace {

// The class id that registration writes and that SetUp points the context-menu handler key at.
constexpr CLSID FennimoClsid = makeGuid("A516D459-F9BF-489C-951D-0E63AF587D10");
constexpr const char* HandlerKey = "*\\shellex\\ContextMenuHandlers\\Fennimo";

// Resolves links and relative parts so the path can match the one written into the registry dump.
// If realpath fails, the given path comes back unchanged.
std::string realPath(const std::string& path)
{
    char resolved[4096];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A private registry with RiloShellEX registered the way installation does it.
class ShellExtension : public ::testing::Test {
protected:
    // The loader exists before registration. regsvr runs as a child process and, through the
    // environment variable set by the member below, writes into this test's registry folder. The
    // handler key is then set here, as installation would set it; unregistration later leaves it
    // in place.
    void SetUp() override
    {
        m_loader = std::make_unique<InprocLoader>();
        ASSERT_EQ(regsvr({RILOSHELLEX_LIBRARY}).exitCode, 0);
        Registry reg;
        ASSERT_EQ(reg.setString(RegRoot::ClassesRoot, HandlerKey, "", FennimoClsid.text()), REG_OK);
    }
    void TearDown() override
    {
        m_loader.reset();
    }

    // Puts the tool's path before args; for example, {"-u", lib} runs REGSVR_PROGRAM -u lib.
    static ProcessResult regsvr(std::vector<std::string> args)
    {
        args.insert(args.begin(), REGSVR_PROGRAM);
        return runProgram(args);
    }
    // Dumps the whole classes root as text, the form that expectedDump and the literal dumps below
    // are compared with.
    static std::string dumpClassesRoot() { return runProgram({REGDUMP_PROGRAM, "HKEY_CLASSES_ROOT"}).out; }

    // A handler initialised for `files` (no data object at all when `withData` is false).
    ComPtr<IContextMenu> handlerFor(const std::vector<std::string>& files, bool withData = true)
    {
        ComPtr<IShellExtInit> init;
        EXPECT_EQ(m_loader->createInstance(FennimoClsid, nullptr, IShellExtInit::iid, init.putVoid()), S_OK);
        if (!init)
            return {};
        ComPtr<IDataObject> data;
        if (withData)
            data = FileDataObject::create(files);
        EXPECT_EQ(init->Initialize(nullptr, data.get(), nullptr), S_OK);
        return init.as<IContextMenu>();
    }

    TempDir m_registryDir;
    // Initialized after the temporary folder it names and before any registry object or child
    // process reads the variable.
    ScopedEnv m_registryVar{"TESSALY_REGISTRY_DIR", m_registryDir.path()};
    std::unique_ptr<InprocLoader> m_loader;
};

// The full classes-root dump after registration plus SetUp's handler key. library appears as both
// the server path and the type-library path, and its folder, cut at the last slash, appears as the
// help folder.
std::string expectedDump(const std::string& library)
{
    const std::string folder = library.substr(0, library.rfind('/'));
    return "[*]\n"
           "[*\\shellex]\n"
           "[*\\shellex\\ContextMenuHandlers]\n"
           "[*\\shellex\\ContextMenuHandlers\\Fennimo]\n"
           "@=\"{A516D459-F9BF-489C-951D-0E63AF587D10}\"\n"
           "[CLSID]\n"
           "[CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}]\n"
           "@=\"Fennimo Class\"\n"
           "\"AppID\"=\"\"\n"
           "[CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}\\InprocServer32]\n"
           "@=\"" + library + "\"\n"
           "\"ThreadingModel\"=\"Apartment\"\n"
           "[CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}\\ProgID]\n"
           "@=\"RiloShellEX.Fennimo.1\"\n"
           "[CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}\\Programmable]\n"
           "[CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}\\TypeLib]\n"
           "@=\"{2263B5C5-C87A-4342-BD77-BF267431DC10}\"\n"
           "[CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}\\VersionIndependentProgID]\n"
           "@=\"RiloShellEX.Fennimo\"\n"
           "[Interface]\n"
           "[Interface\\{5667FB43-44AE-4E68-968C-DDDBE537BD80}]\n"
           "@=\"IFennimo\"\n"
           "[Interface\\{5667FB43-44AE-4E68-968C-DDDBE537BD80}\\TypeLib]\n"
           "@=\"{2263B5C5-C87A-4342-BD77-BF267431DC10}\"\n"
           "\"Version\"=\"1.0\"\n"
           "[RiloShellEX.Fennimo]\n"
           "@=\"Fennimo Class\"\n"
           "[RiloShellEX.Fennimo\\CLSID]\n"
           "@=\"{A516D459-F9BF-489C-951D-0E63AF587D10}\"\n"
           "[RiloShellEX.Fennimo\\CurVer]\n"
           "@=\"RiloShellEX.Fennimo.1\"\n"
           "[RiloShellEX.Fennimo.1]\n"
           "@=\"Fennimo Class\"\n"
           "[RiloShellEX.Fennimo.1\\CLSID]\n"
           "@=\"{A516D459-F9BF-489C-951D-0E63AF587D10}\"\n"
           "[TypeLib]\n"
           "[TypeLib\\{2263B5C5-C87A-4342-BD77-BF267431DC10}]\n"
           "[TypeLib\\{2263B5C5-C87A-4342-BD77-BF267431DC10}\\1.0]\n"
           "@=\"RiloShellEX 1.0 Type Library\"\n"
           "[TypeLib\\{2263B5C5-C87A-4342-BD77-BF267431DC10}\\1.0\\0]\n"
           "[TypeLib\\{2263B5C5-C87A-4342-BD77-BF267431DC10}\\1.0\\0\\linux]\n"
           "@=\"" + library + "\"\n"
           "[TypeLib\\{2263B5C5-C87A-4342-BD77-BF267431DC10}\\1.0\\FLAGS]\n"
           "@=\"0\"\n"
           "[TypeLib\\{2263B5C5-C87A-4342-BD77-BF267431DC10}\\1.0\\HELPDIR]\n"
           "@=\"" + folder + "\"\n";
}

TEST_F(ShellExtension, RegistrationWritesExactlyItsKeysAndUnregistrationRemovesThem)
{
    const std::string library = realPath(RILOSHELLEX_LIBRARY);
    const std::string registered = dumpClassesRoot();
    EXPECT_EQ(registered, expectedDump(library));

    // A second registration gives the same registry; stale content of the class key goes.
    Registry reg;
    // A value that registration does not write. A second registration must remove it, so
    // registering rewrites the class key rather than adding to it.
    reg.setString(RegRoot::ClassesRoot, "CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}\\Programmable", "Stale", "x");
    const ProcessResult again = regsvr({RILOSHELLEX_LIBRARY});
    EXPECT_EQ(again.exitCode, 0);
    // The tool names the export it called and prints its result, 0x00000000 here.
    EXPECT_NE(again.out.find("DllRegisterServer"), std::string::npos);
    EXPECT_NE(again.out.find("0x00000000"), std::string::npos);
    EXPECT_EQ(dumpClassesRoot(), registered);

    // Unregistration removes the class, the ProgIDs and the type library, and the approval that
    // some installer may have given; CLSID itself, other classes and the handler key stay.
    reg.setString(RegRoot::ClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}", "", "Other");
    const std::string approved = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
    reg.setString(RegRoot::LocalMachine, approved, "{A516D459-F9BF-489C-951D-0E63AF587D10}", "Fennimo");
    reg.setString(RegRoot::LocalMachine, approved, "{OTHER}", "kept");
    EXPECT_EQ(regsvr({"-u", RILOSHELLEX_LIBRARY}).exitCode, 0);
    // The empty Interface and TypeLib parents remain after their subkeys are gone.
    EXPECT_EQ(dumpClassesRoot(), "[*]\n"
                                 "[*\\shellex]\n"
                                 "[*\\shellex\\ContextMenuHandlers]\n"
                                 "[*\\shellex\\ContextMenuHandlers\\Fennimo]\n"
                                 "@=\"{A516D459-F9BF-489C-951D-0E63AF587D10}\"\n"
                                 "[CLSID]\n"
                                 "[CLSID\\{00000000-1111-2222-3333-444444444444}]\n"
                                 "@=\"Other\"\n"
                                 "[Interface]\n"
                                 "[TypeLib]\n");
    EXPECT_FALSE(reg.query(RegRoot::LocalMachine, approved, "{A516D459-F9BF-489C-951D-0E63AF587D10}"));
    EXPECT_TRUE(reg.query(RegRoot::LocalMachine, approved, "{OTHER}"));
    // Unregistering again, with nothing left to remove, still succeeds.
    EXPECT_EQ(regsvr({"-u", RILOSHELLEX_LIBRARY}).exitCode, 0);
}

TEST_F(ShellExtension, ToolsReportBadInput)
{
    // Exit 2 for a usage error (no library given, or an unknown root for regdump); exit 1 for a
    // library that cannot be loaded or that lacks the export.
    EXPECT_EQ(regsvr({}).exitCode, 2);
    EXPECT_EQ(regsvr({"/nonexistent/library.so"}).exitCode, 1);
    EXPECT_EQ(regsvr({REGDUMP_PROGRAM}).exitCode, 1);   // no such export
    EXPECT_EQ(runProgram({REGDUMP_PROGRAM, "HKEY_NOWHERE"}).exitCode, 2);
    // The short root name is accepted, and a key argument limits the dump to that key and its
    // subkeys. RiloShellEX.Fennimo.1 is left out, so matching is by key path, not by text prefix.
    const ProcessResult one = runProgram({REGDUMP_PROGRAM, "HKCR", "RiloShellEX.Fennimo"});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.out, "[RiloShellEX.Fennimo]\n@=\"Fennimo Class\"\n[RiloShellEX.Fennimo\\CLSID]\n"
                       "@=\"{A516D459-F9BF-489C-951D-0E63AF587D10}\"\n[RiloShellEX.Fennimo\\CurVer]\n"
                       "@=\"RiloShellEX.Fennimo.1\"\n");
}

TEST_F(ShellExtension, ToolsRefuseAClassesRootThatIsNoSoundFileAndLeaveIt)
{
    const std::string library = realPath(RILOSHELLEX_LIBRARY);
    const std::string folder = Registry().folder();
    // The classes root is stored as this one text file in the registry folder. Each case replaces
    // the file, then checks that every tool refuses it and leaves it as found.
    const std::string file = folder + "/HKEY_CLASSES_ROOT.txt";
    const std::string registered = readFileBytes(file);
    ASSERT_FALSE(registered.empty());
    const std::string padding = "[Padding]\n\"v\"=s:";
    // One byte over the limit: registered plus padding plus the fill makes exactly MaxFileBytes,
    // and the closing newline adds one. The padding is a well-formed value line, so size is the
    // reported cause.
    const std::string tooBig = registered + padding
        + std::string(Registry::MaxFileBytes - registered.size() - padding.size(), 'a') + "\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string why;   // empty: the file is sound
    };
    // For the junk case, if registered has N lines, each ending in a newline, the junk sits on
    // line N+1.
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "HKEY_CLASSES_ROOT.txt is not a regular file"},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); },
         "HKEY_CLASSES_ROOT.txt is not a regular file"},
        {"junk line", [&] { ASSERT_TRUE(writeFileBytes(file, registered + "junk\n")); },
         "HKEY_CLASSES_ROOT.txt is not in the registry's format at line "
             + std::to_string(std::count(registered.begin(), registered.end(), '\n') + 1)},
        {"too big", [&] { ASSERT_TRUE(writeFileBytes(file, tooBig)); },
         "HKEY_CLASSES_ROOT.txt is larger than " + std::to_string(Registry::MaxFileBytes) + " bytes"},
        {"sound", [&] { ASSERT_TRUE(writeFileBytes(file, registered)); }, ""},
    };
    // Each tool in a child with a deadline: the old reader waited on a FIFO for ever and read
    // /dev/zero until memory ran out.
    const auto run = [](std::vector<std::string> argv) {
        // A run that hits its deadline fails the case and names the tool.
        const TimedResult result = runProgramWithin(argv, 20);
        EXPECT_FALSE(result.timedOut) << argv[0];
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(file.c_str());
        // The path was unlinked just before this, because mkfifo and symlink fail on an existing
        // path.
        c.make();
        const std::string before = pathKind(file);
        // Contents are read only when pathKind reports a regular file; reading the FIFO or
        // /dev/zero here would block or never end.
        const std::string content = before.rfind("file", 0) == 0 ? readFileBytes(file) : "";

        const TimedResult explorer = run({EXPLORER_HOST_PROGRAM, "/tmp/a"});
        const TimedResult dump = run({REGDUMP_PROGRAM, "HKCR"});
        const TimedResult unregister = run({REGSVR_PROGRAM, "-u", library});
        // The sound case checks that the tools work on the restored file. After unregistering, it
        // registers again, so the registry ends as it began.
        if (c.why.empty()) {
            EXPECT_EQ(explorer.exitCode, 0);
            EXPECT_NE(explorer.out.find("handler Fennimo"), std::string::npos);
            EXPECT_EQ(dump.exitCode, 0);
            EXPECT_EQ(dump.out, expectedDump(library));
            EXPECT_EQ(unregister.exitCode, 0);
            EXPECT_EQ(unregister.out, "DllUnregisterServer in " + library + ": 0x00000000\n");
            EXPECT_FALSE(Registry().keyExists(RegRoot::ClassesRoot, "CLSID\\" + FennimoClsid.text()));
            ASSERT_EQ(run({REGSVR_PROGRAM, library}).exitCode, 0);
            continue;
        }
        // With an unreadable root, explorer-host prints nothing to standard output and gives the
        // reason on standard error. The reason text is the same for all three tools.
        EXPECT_EQ(explorer.exitCode, 1);
        EXPECT_EQ(explorer.out, "");
        EXPECT_EQ(explorer.err, "explorer-host: the registry (HKEY_CLASSES_ROOT in " + folder
                                    + ") could not be read: " + c.why + "\n");
        EXPECT_EQ(dump.exitCode, 1);
        EXPECT_EQ(dump.err, "regdump: the registry file of HKCR in " + folder + " cannot be read: " + c.why + "\n");
        // Removing from a root that cannot be read fails, as writing to it does, and says why.
        const std::string unreadable = "regsvr: the registry file of HKEY_CLASSES_ROOT in " + folder
            + " cannot be read: " + c.why + "\n";
        EXPECT_EQ(unregister.exitCode, 1);
        // DllUnregisterServer returns a failing code, which regsvr prints before its own error;
        // registering fails with the same error.
        EXPECT_EQ(unregister.out, "DllUnregisterServer in " + library + ": 0x80040150\n");
        EXPECT_EQ(unregister.err, unreadable);
        const TimedResult reregister = run({REGSVR_PROGRAM, library});
        EXPECT_EQ(reregister.exitCode, 1);
        EXPECT_EQ(reregister.err, unreadable);

        // The tools must leave the file as found: the same kind of path and, for a regular file,
        // the same bytes.
        EXPECT_EQ(pathKind(file), before);
        if (!content.empty()) {
            EXPECT_TRUE(readFileBytes(file) == content);   // too big to show
        }
    }
}

TEST_F(ShellExtension, LibraryExportsExactlyTheFourFunctions)
{
    // Lists only the dynamic symbols the library defines, one per line.
    const ProcessResult nm = runProgram({"nm", "-D", "--defined-only", RILOSHELLEX_LIBRARY});
    ASSERT_EQ(nm.exitCode, 0);
    std::string names;
    size_t start = 0;
    // Each line is cut together with its newline and reduced to the text after its last blank. For
    // example, a line ending in " T DllCanUnloadNow\n" gives "DllCanUnloadNow\n". nm sorts by
    // name, so the joined string has a fixed order.
    for (size_t end = nm.out.find('\n'); end != std::string::npos; start = end + 1, end = nm.out.find('\n', start)) {
        const std::string text = nm.out.substr(start, end - start + 1);
        names += text.substr(text.rfind(' ') + 1);
    }
    EXPECT_EQ(names, "DllCanUnloadNow\nDllGetClassObject\nDllRegisterServer\nDllUnregisterServer\n");
}

TEST_F(ShellExtension, CanUnloadOnlyWithoutObjectsAndLocks)
{
    // Opened with dlopen rather than through the loader, so the exports' own counts of objects and
    // locks can be read. The loader's part follows after dlclose.
    void* library = ::dlopen(RILOSHELLEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(library, "DllCanUnloadNow"));
    const auto getClass = reinterpret_cast<DllGetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
    ASSERT_TRUE(canUnload && getClass);
    EXPECT_EQ(canUnload(), S_OK);

    ComPtr<IClassFactory> factory;
    const CLSID other = makeGuid("00000000-0000-0000-0000-000000000001");
    // An unknown class id is refused, and a null out pointer gives E_POINTER without a factory
    // being made.
    EXPECT_EQ(getClass(&other, &IClassFactory::iid, factory.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClass(&FennimoClsid, &IClassFactory::iid, nullptr), E_POINTER);
    ASSERT_EQ(getClass(&FennimoClsid, &IClassFactory::iid, factory.putVoid()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);   // the factory is still held
    ComPtr<IContextMenu> menu;
    ASSERT_EQ(factory->CreateInstance(nullptr, IContextMenu::iid, menu.putVoid()), S_OK);
    EXPECT_EQ(factory->LockServer(true), S_OK);
    // The factory is released, but the menu object it made and the server lock keep the library in
    // use.
    factory = nullptr;
    EXPECT_EQ(canUnload(), S_FALSE);   // an object and a lock
    menu = nullptr;
    EXPECT_EQ(canUnload(), S_FALSE);   // the lock
    // A factory is fetched again only to release the lock.
    ASSERT_EQ(getClass(&FennimoClsid, &IClassFactory::iid, factory.putVoid()), S_OK);
    EXPECT_EQ(factory->LockServer(false), S_OK);
    factory = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
    ::dlclose(library);

    // The loader closes the library once nothing of it is in use.
    {
        // handlerFor loads the library through the loader, and while the object is held,
        // freeUnusedLibraries frees nothing. Leaving the block releases the object, so the next
        // call frees one library.
        ComPtr<IContextMenu> held = handlerFor({"/tmp/one"});
        EXPECT_EQ(m_loader->freeUnusedLibraries(), 0);
        EXPECT_EQ(m_loader->loadedCount(), 1);
    }
    EXPECT_EQ(m_loader->freeUnusedLibraries(), 1);
    EXPECT_EQ(m_loader->loadedCount(), 0);
}

TEST_F(ShellExtension, AnswersItsInterfacesAndCanBeAggregated)
{
    CLSID byProgId;
    // The version-independent ProgID written by registration resolves to the class id; an
    // unregistered one gives REGDB_E_CLASSNOTREG.
    ASSERT_EQ(m_loader->clsidFromProgId("RiloShellEX.Fennimo", byProgId), S_OK);
    EXPECT_EQ(byProgId, FennimoClsid);
    EXPECT_EQ(m_loader->clsidFromProgId("RiloShellEX.Nothing", byProgId), REGDB_E_CLASSNOTREG);

    ComPtr<IUnknown> object;
    ASSERT_EQ(m_loader->createInstance(FennimoClsid, nullptr, IUnknown::iid, object.putVoid()), S_OK);
    // The first id is the one registered under Interface as IFennimo.
    const IID answered[] = {makeGuid("5667FB43-44AE-4E68-968C-DDDBE537BD80"), IDispatch::iid, IShellExtInit::iid,
                            IContextMenu::iid, IContextMenu2::iid, IContextMenu3::iid};
    for (const IID& iid : answered) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(object->QueryInterface(iid, part.putVoid()), S_OK) << iid.text();
        // Asking any interface for IUnknown must return the same pointer as the object itself, the
        // identity COM requires of every interface of one object.
        ComPtr<IUnknown> identity;
        part->QueryInterface(IUnknown::iid, identity.putVoid());
        EXPECT_TRUE(identity == object) << iid.text();
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(object->QueryInterface(IClassFactory::iid, none.putVoid()), E_NOINTERFACE);
    ComPtr<IDispatch> dispatch = object.as<IDispatch>();
    // Preset to a nonzero value, so the check sees GetTypeInfoCount write 0.
    unsigned count = 9;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);

    // Aggregated: the interfaces count their references on the outer object.
    struct Outer : IUnknown {
        int refs = 1;
        HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
        uint32_t AddRef() override { return static_cast<uint32_t>(++refs); }
        uint32_t Release() override { return static_cast<uint32_t>(--refs); }
    } outer;
    void* refused = nullptr;
    // While aggregating, only IUnknown may be requested, so asking for IContextMenu is refused.
    EXPECT_EQ(m_loader->createInstance(FennimoClsid, &outer, IContextMenu::iid, &refused), CLASS_E_NOAGGREGATION);
    ComPtr<IUnknown> inner;
    ASSERT_EQ(m_loader->createInstance(FennimoClsid, &outer, IUnknown::iid, inner.putVoid()), S_OK);
    {
        ComPtr<IContextMenu> menu;
        // The inner object's IContextMenu forwards AddRef to outer, so refs goes from 1 to 2, and
        // back to 1 when menu leaves the block.
        ASSERT_EQ(inner->QueryInterface(IContextMenu::iid, menu.putVoid()), S_OK);
        EXPECT_EQ(outer.refs, 2);
    }
    EXPECT_EQ(outer.refs, 1);
}

TEST_F(ShellExtension, AddsTheTwoItemsOnlyForOneFileAndWhenTheIdsFit)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool withData;
        unsigned flags;
        unsigned first;
        unsigned last;
        int items;
    };
    // Items appear only for exactly one file, a normal menu, and at least two free ids from first
    // to last. For example, 100..101 gives ids 100 and 101, while 100..100 and 100..50 have no
    // room for two. First 0xFFFFFFFE uses 0xFFFFFFFE and 0xFFFFFFFF, but first 0xFFFFFFFF leaves
    // no id for the second item.
    const Case cases[] = {
        {"one file", {"/tmp/a.txt"}, true, CMF_NORMAL, 100, 200, 2},
        {"two ids exactly", {"/tmp/a.txt"}, true, CMF_NORMAL, 100, 101, 2},
        {"two files", {"/tmp/a.txt", "/tmp/b.txt"}, true, CMF_NORMAL, 100, 200, 0},
        {"no file", {}, true, CMF_NORMAL, 100, 200, 0},
        {"no data object", {}, false, CMF_NORMAL, 100, 200, 0},
        {"default item only", {"/tmp/a.txt"}, true, CMF_DEFAULTONLY, 100, 200, 0},
        {"one id offered", {"/tmp/a.txt"}, true, CMF_NORMAL, 100, 100, 0},
        {"range reversed", {"/tmp/a.txt"}, true, CMF_NORMAL, 100, 50, 0},
        {"last id at the top", {"/tmp/a.txt"}, true, CMF_NORMAL, 0xFFFFFFFEu, 0xFFFFFFFFu, 2},
        {"first id at the top", {"/tmp/a.txt"}, true, CMF_NORMAL, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        ComPtr<IContextMenu> handler = handlerFor(c.files, c.withData);
        ASSERT_TRUE(handler) << c.what;
        // Inserting at position 1 puts the handler's items between the two host items, Open and
        // Properties, hence indexes 1 and 2 below.
        Menu menu;
        menu.insert(0, MF_BYPOSITION, 1, "Open");
        menu.insert(1, MF_BYPOSITION, 2, "Properties");
        const HRESULT hr = handler->QueryContextMenu(&menu, 1, c.first, c.last, c.flags);
        // The result is successCode of the number of ids used, either 2 or 0.
        EXPECT_EQ(hr, successCode(static_cast<uint16_t>(c.items))) << c.what;
        ASSERT_EQ(menu.count(), 2 + c.items) << c.what;
        if (c.items == 0)
            continue;
        const auto& items = menu.items();
        EXPECT_EQ(items[0].text, "Open");
        EXPECT_EQ(items[1].text, "Open Tessaly...") << c.what;
        EXPECT_EQ(items[1].id, c.first);
        ASSERT_TRUE(items[1].image);
        EXPECT_EQ(items[1].image->resourceId, 207);
        EXPECT_EQ(items[2].text, "Check into Quillet");
        EXPECT_EQ(items[2].id, c.first + 1);
        ASSERT_TRUE(items[2].image);
        EXPECT_EQ(items[2].image->resourceId, 206);
        EXPECT_FALSE(items[1].checkedImage);
        EXPECT_EQ(items[3].text, "Properties");
        for (const auto* image : {items[1].image.get(), items[2].image.get()}) {
            EXPECT_EQ(image->width, 16);
            EXPECT_EQ(image->height, 16);
            EXPECT_EQ(image->bitsPerPixel, 24);
            EXPECT_EQ(image->pixel(0, 0), 0xFFFFFFu);   // both on white
        }
        EXPECT_EQ(items[2].image->pixel(7, 1) >> 8 & 0xFF, 0x7Au);   // the arrow's tip is green
        EXPECT_EQ(items[1].image->pixel(8, 8) & 0xFF, 0xD2u);        // the disc is blue
    }
    ComPtr<IContextMenu> handler = handlerFor({"/tmp/a.txt"});
    // A null menu is refused.
    EXPECT_EQ(handler->QueryContextMenu(nullptr, 0, 1, 100, CMF_NORMAL), E_INVALIDARG);
}

TEST_F(ShellExtension, EachObjectKeepsItsOwnSelection)
{
    // Two objects of the same class with different selections; the second object's two files do
    // not change what the first one adds.
    ComPtr<IContextMenu> first = handlerFor({"/tmp/a.txt"});
    ComPtr<IContextMenu> second = handlerFor({"/tmp/a.txt", "/tmp/b.txt"});
    Menu menu;
    EXPECT_EQ(first->QueryContextMenu(&menu, 0, 1, 100, CMF_NORMAL), successCode(2));
    Menu other;
    EXPECT_EQ(second->QueryContextMenu(&other, 0, 1, 100, CMF_NORMAL), successCode(0));

    // A later selection on the same object replaces the earlier one entirely.
    ComPtr<IShellExtInit> init = first.as<IShellExtInit>();
    ComPtr<IDataObject> two = FileDataObject::create({"/tmp/a.txt", "/tmp/b.txt"});
    // Initializing again with two files replaces the one-file selection, and initializing with no
    // data object also leaves no usable selection.
    ASSERT_EQ(init->Initialize(nullptr, two.get(), nullptr), S_OK);
    Menu again;
    EXPECT_EQ(first->QueryContextMenu(&again, 0, 1, 100, CMF_NORMAL), successCode(0));
    ASSERT_EQ(init->Initialize(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(first->QueryContextMenu(&again, 0, 1, 100, CMF_NORMAL), successCode(0));
}

TEST_F(ShellExtension, HelpTextsInBothFormsAreCutToTheBuffer)
{
    ComPtr<IContextMenu> handler = handlerFor({"/tmp/a.txt"});
    struct Case {
        unsigned offset;
        unsigned size;
        const char* text;
    };
    // Sizes count the terminating zero. "Open Tessaly" has 12 characters, so size 13 holds it
    // whole and size 12 keeps 11 characters plus the terminator. Size 6 keeps "Check", and size 1
    // holds only the terminator.
    const Case cases[] = {
        {0, 64, "Open Tessaly"},  {1, 64, "Check File into Tessaly"}, {0, 13, "Open Tessaly"}, {0, 12, "Open Tessal"},
        {1, 6, "Check"},          {1, 1, ""},
    };
    for (const Case& c : cases) {
        // Both buffers are prefilled with '#', so any write at index size shows up. The wide form
        // writes char16_t units through a char pointer.
        std::string narrow(80, '#');
        EXPECT_EQ(handler->GetCommandString(c.offset, GCS_HELPTEXTA, nullptr, narrow.data(), c.size), S_OK);
        EXPECT_EQ(std::string(narrow.c_str()), c.text) << c.offset << "/" << c.size;
        EXPECT_EQ(narrow[c.size], '#');   // nothing written past the buffer
        std::u16string wide(80, u'#');
        EXPECT_EQ(handler->GetCommandString(c.offset, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide.data()),
                                            c.size),
                  S_OK);
        const std::string expected(c.text);
        EXPECT_EQ(std::u16string(wide.c_str()), std::u16string(expected.begin(), expected.end()));
        EXPECT_EQ(wide[c.size], u'#');
    }
    char buffer[16] = "unchanged";
    // Offset 2 is out of range, and a null buffer or a size of 0 is refused. Verb and validate
    // requests answer S_OK without touching buffer.
    EXPECT_EQ(handler->GetCommandString(2, GCS_HELPTEXTA, nullptr, buffer, 16), E_INVALIDARG);
    EXPECT_EQ(handler->GetCommandString(0, GCS_HELPTEXTA, nullptr, nullptr, 16), E_INVALIDARG);
    EXPECT_EQ(handler->GetCommandString(0, GCS_HELPTEXTW, nullptr, buffer, 0), E_INVALIDARG);
    EXPECT_EQ(handler->GetCommandString(1, GCS_VERBA, nullptr, buffer, 16), S_OK);
    EXPECT_EQ(handler->GetCommandString(1, GCS_VALIDATEA, nullptr, nullptr, 0), S_OK);
    EXPECT_STREQ(buffer, "unchanged");
}

TEST_F(ShellExtension, MenuMessagesAreAnswered)
{
    ComPtr<IContextMenu> handler = handlerFor({"/tmp/a.txt"});
    Menu menu;
    // idCmdFirst 40 gives the two items ids 40 and 41, so 41 is the second item.
    ASSERT_EQ(handler->QueryContextMenu(&menu, 0, 40, 100, CMF_NORMAL), successCode(2));
    ComPtr<IContextMenu3> menu3 = handler.as<IContextMenu3>();
    ASSERT_TRUE(menu3);
    MEASUREITEMSTRUCT measure;
    measure.itemID = 41;
    intptr_t result = 0;
    // A result of 1 means the message was handled.
    EXPECT_EQ(menu3->HandleMenuMsg2(WM_MEASUREITEM, 0, reinterpret_cast<intptr_t>(&measure), &result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(measure.itemWidth, 4u);   // the owner-draw image of the first item is absent
    EXPECT_EQ(measure.itemHeight, 4u);
    // An id that is not one of the handler's items is answered with S_OK but not measured; the
    // test expects a width of 0.
    MEASUREITEMSTRUCT foreign;
    foreign.itemID = 7;
    EXPECT_EQ(menu3->HandleMenuMsg(WM_MEASUREITEM, 0, reinterpret_cast<intptr_t>(&foreign)), S_OK);
    EXPECT_EQ(foreign.itemWidth, 0u);
    DRAWITEMSTRUCT draw;
    draw.itemID = 40;
    result = 0;
    // WM_DRAWITEM is accepted with a null result pointer.
    EXPECT_EQ(menu3->HandleMenuMsg2(WM_DRAWITEM, 0, reinterpret_cast<intptr_t>(&draw), nullptr), S_OK);
    // A message the handler does not act on still answers S_OK, while WM_MEASUREITEM with a null
    // parameter is refused.
    EXPECT_EQ(menu3->HandleMenuMsg2(0x0117, 0, 0, &result), S_OK);
    EXPECT_EQ(menu3->HandleMenuMsg2(WM_MEASUREITEM, 0, 0, &result), E_INVALIDARG);
}

// Fills in only the verb, either a text or a value from verbFromOffset, and invokes it.
HRESULT invoke(IContextMenu* handler, const char* verb)
{
    CMINVOKECOMMANDINFO info;
    info.lpVerb = verb;
    return handler->InvokeCommand(&info);
}

TEST_F(ShellExtension, InvokingStartsTheProgramsWithTheWholePath)
{
    FakeHome home;
    ScopedEnv homeVar("FENNIMO_HOME", home.path());
    const std::string folder = home.path() + "/temp/";
    // Names with blanks, both kinds of quote, a leading dash, non-ASCII text, bytes that are not
    // UTF-8, and a 304-character name. Each must reach Stowlet as one argument after -f, exactly
    // as given.
    const std::string names[] = {
        "with blanks in it.docx",
        "quote\"s and 'single' ones.txt",
        "-leading-dash.txt",
        "Grüße 文档.xlsx",
        "\xff\xfe not UTF-8.txt",
        std::string(300, 'n') + ".txt",
    };
    for (const std::string& name : names) {
        const std::string path = folder + name;
        ComPtr<IContextMenu> handler = handlerFor({path});
        Menu menu;
        ASSERT_EQ(handler->QueryContextMenu(&menu, 0, 1, 100, CMF_NORMAL), successCode(2));
        ::unlink(home.record("Stowlet").c_str());
        // The record was unlinked just before this, so arguments reads only this invocation's
        // record.
        EXPECT_EQ(invoke(handler.get(), verbFromOffset(1)), S_OK);
        const auto args = home.arguments("Stowlet", 10);
        ASSERT_TRUE(args) << name;
        EXPECT_EQ(*args, (std::vector<std::string>{"-f", path})) << name;
    }
    ComPtr<IContextMenu> handler = handlerFor({folder + "a.txt"});
    // Offset 0 starts Quillet with no arguments, whereas offset 1 started Stowlet.
    EXPECT_EQ(invoke(handler.get(), verbFromOffset(0)), S_OK);
    const auto quillet = home.arguments("Quillet", 10);
    ASSERT_TRUE(quillet);
    EXPECT_TRUE(quillet->empty());
}

TEST_F(ShellExtension, NothingStartsWithoutAValidHomeOrForOtherCommands)
{
    FakeHome home;
    const std::string file = home.path() + "/temp/a.txt";
    ComPtr<IContextMenu> handler = handlerFor({file});
    struct Case {
        const char* what;
        const char* home;   // null: unset
        const char* verb;
        HRESULT hr;
    };
    const std::string notAFolder = home.path() + "/bin/Stowlet";
    // Without a usable home, S_OK is still returned but nothing starts, as checked after the loop.
    // A text verb or offset 2 is refused.
    const Case cases[] = {
        {"home unset, open", nullptr, verbFromOffset(0), S_OK},
        {"home unset, check in", nullptr, verbFromOffset(1), S_OK},
        {"home empty", "", verbFromOffset(1), S_OK},
        {"home not a folder", notAFolder.c_str(), verbFromOffset(1), S_OK},
        {"text verb", home.path().c_str(), "open", E_INVALIDARG},
        {"offset 2", home.path().c_str(), verbFromOffset(2), E_INVALIDARG},
    };
    // The variable is unset first; each case then sets or unsets it before invoking.
    ScopedEnv homeVar("FENNIMO_HOME", std::nullopt);
    for (const Case& c : cases) {
        homeVar.set(c.home ? std::optional<std::string>(c.home) : std::nullopt);
        EXPECT_EQ(invoke(handler.get(), c.verb), c.hr) << c.what;
    }
    // A null info pointer is refused.
    EXPECT_EQ(handler->InvokeCommand(nullptr), E_INVALIDARG);
    // Two files: the check-in has no file and starts nothing either.
    ComPtr<IContextMenu> two = handlerFor({file, file + "2"});
    homeVar.set(home.path());
    // With two files selected there is no file to check in, so S_OK comes back while neither
    // program is started.
    EXPECT_EQ(invoke(two.get(), verbFromOffset(1)), S_OK);
    EXPECT_TRUE(home.settledStarts("Stowlet").empty());
    EXPECT_TRUE(home.settledStarts("Quillet").empty());
}

TEST_F(ShellExtension, ExplorerHostPrintsTheMenuAndEveryResult)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string expected;
    };
    // This header begins every run's output. Open (id 1) and Properties (id 2) are the menu items
    // explorer-host builds itself.
    const std::string header = "handler Fennimo {A516D459-F9BF-489C-951D-0E63AF587D10}\ncreate: 0x00000000\n";
    const std::string open = "item 0 id 1 \"Open\" image none\n";
    const std::string properties = "item 1 id 2 \"Properties\" image none\n";
    const std::string hostItems = open + properties;
    // Without --position and --first, the handler's items go at position 1 with ids 100 and 101,
    // as in the help-text case; --position 2 --first 200 puts them after both host items. With
    // size 6, "Open " is five characters plus the terminator. Offset 2 fails in both forms with
    // the same code the text verb gets. When interleaved, object 2 holds two files and adds
    // nothing, while object 1 keeps its one file.
    const Case cases[] = {
        {"one file",
         {"--position", "2", "--first", "200", "/tmp/a b.txt"},
         header + "Initialize: 0x00000000\nQueryContextMenu: 0x00000002\n" + hostItems
             + "item 2 id 200 \"Open Tessaly...\" image 207 16x16\n"
               "item 3 id 201 \"Check into Quillet\" image 206 16x16\nunloaded: 1\n"},
        {"two files", {"/tmp/a", "/tmp/b"}, header + "Initialize: 0x00000000\nQueryContextMenu: 0x00000000\n" + hostItems + "unloaded: 1\n"},
        {"no data object", {"--no-data-object"}, header + "Initialize: 0x00000000\nQueryContextMenu: 0x00000000\n" + hostItems + "unloaded: 1\n"},
        {"default only", {"--default-only", "/tmp/a"},
         header + "Initialize: 0x00000000\nQueryContextMenu: 0x00000000\n" + hostItems + "unloaded: 1\n"},
        {"one id", {"--first", "5", "--last", "5", "/tmp/a"},
         header + "Initialize: 0x00000000\nQueryContextMenu: 0x00000000\n" + hostItems + "unloaded: 1\n"},
        {"help texts and a text verb",
         {"--help-text", "0", "--help-text", "1", "--help-text", "2", "--size", "6", "--verb", "open", "/tmp/a"},
         header + "Initialize: 0x00000000\nQueryContextMenu: 0x00000002\n" + open
             + "item 1 id 100 \"Open Tessaly...\" image 207 16x16\n"
               "item 2 id 101 \"Check into Quillet\" image 206 16x16\n" + "item 3 id 2 \"Properties\" image none\n"
             + "GetCommandString 0 narrow size 6: 0x00000000 \"Open \"\n"
                  "GetCommandString 0 wide size 6: 0x00000000 \"Open \"\n"
                  "GetCommandString 1 narrow size 6: 0x00000000 \"Check\"\n"
                  "GetCommandString 1 wide size 6: 0x00000000 \"Check\"\n"
                  "GetCommandString 2 narrow size 6: 0x80070057\n"
                  "GetCommandString 2 wide size 6: 0x80070057\n"
                  "InvokeCommand \"open\": 0x80070057\nunloaded: 1\n"},
        {"two objects interleaved",
         {"--interleave", "--second", "/tmp/b", "--second", "/tmp/c", "/tmp/a"},
         header + "object 2 create: 0x00000000\nobject 1 Initialize: 0x00000000\nobject 2 Initialize: 0x00000000\n"
                  "object 1 QueryContextMenu: 0x00000002\n"
                  "object 1 item 0 id 1 \"Open\" image none\n"
                  "object 1 item 1 id 100 \"Open Tessaly...\" image 207 16x16\n"
                  "object 1 item 2 id 101 \"Check into Quillet\" image 206 16x16\n"
                  "object 1 item 3 id 2 \"Properties\" image none\n"
                  "object 2 QueryContextMenu: 0x00000000\n"
                  "object 2 item 0 id 1 \"Open\" image none\n"
                  "object 2 item 1 id 2 \"Properties\" image none\nunloaded: 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {EXPLORER_HOST_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult run = runProgram(argv);
        EXPECT_EQ(run.exitCode, 0) << c.what;
        EXPECT_EQ(run.out, c.expected) << c.what;
    }

    // Invoking through explorer-host starts the programs as well.
    FakeHome home;
    ScopedEnv homeVar("FENNIMO_HOME", home.path());
    const std::string file = home.path() + "/temp/a file.txt";
    // Both items are invoked in one run, the check-in first, and each prints its own result line.
    const ProcessResult run = runProgram({EXPLORER_HOST_PROGRAM, "--invoke", "1", "--invoke", "0", file});
    EXPECT_NE(run.out.find("InvokeCommand 1: 0x00000000\nInvokeCommand 0: 0x00000000\n"), std::string::npos);
    const auto args = home.arguments("Stowlet", 10);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{"-f", file}));
    EXPECT_TRUE(home.arguments("Quillet", 10));

    // Without a registered handler, or with one whose library is gone, it says so.
    Registry reg;
    // Pointing the server path at a missing file makes creation fail, and explorer-host exits with
    // 1.
    reg.setString(RegRoot::ClassesRoot, "CLSID\\{A516D459-F9BF-489C-951D-0E63AF587D10}\\InprocServer32", "",
                  home.path() + "/missing.so");
    const ProcessResult missing = runProgram({EXPLORER_HOST_PROGRAM, "/tmp/a"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("create: 0x800401F8"), std::string::npos);
    // Deleting the * key removes the handler key, so no handler is found and no library is loaded,
    // hence unloaded: 0.
    reg.deleteKey(RegRoot::ClassesRoot, "*");
    EXPECT_EQ(runProgram({EXPLORER_HOST_PROGRAM, "/tmp/a"}).out, "no context-menu handlers registered\nunloaded: 0\n");

    // A damaged registry is not taken for one without handlers.
    const std::string classes = reg.folder() + "/HKEY_CLASSES_ROOT.txt";
    ASSERT_TRUE(writeFileBytes(classes, "TESSALY-REGISTRY 1\n\"orphan\"=s:1\n"));
    const ProcessResult damaged = runProgram({EXPLORER_HOST_PROGRAM, "/tmp/a"});
    EXPECT_NE(damaged.exitCode, 0);
    EXPECT_EQ(damaged.out, "");
    // The same run in process, with the test's registry, so its output and error streams can be
    // checked exactly.
    ExplorerOptions options;
    options.files = {"/tmp/a"};
    InprocLoader loader;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runExplorer(options, loader, reg, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "explorer-host: the registry (HKEY_CLASSES_ROOT in " + reg.folder()
                             + ") could not be read: HKEY_CLASSES_ROOT.txt is not in the registry's format at line 2\n");
    EXPECT_EQ(readFileBytes(classes), "TESSALY-REGISTRY 1\n\"orphan\"=s:1\n");   // left as it was
}

}  // namespace
