// Tests of the component layer: identifiers, strings, values, dispatch tables, connection points,
// drop lists, the registrar, object counting with aggregation, and the process-wide hooks.
#include "ConnectionPoint.h"
#include "DataObject.h"
#include "Dispatch.h"
#include "Guid.h"
#include "Hooks.h"
#include "Registrar.h"
#include "ServerModule.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <span>

namespace {

TEST(Guid, ParsesAndFormats)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Braces are optional and case does not matter, but these are refused: a short last group, a
    // missing closing brace, a wrong separator, a non-hex digit and the empty string; every
    // accepted form prints in braced upper case.
    const Case cases[] = {
        {"{A516D459-F9BF-489C-951D-0E63AF587D10}", true},
        {"a516d459-f9bf-489c-951d-0e63af587d10", true},
        {"{A516D459-F9BF-489C-951D-0E63AF587D1}", false},
        {"{A516D459-F9BF-489C-951D-0E63AF587D10", false},
        {"A516D459+F9BF-489C-951D-0E63AF587D10", false},
        {"{G516D459-F9BF-489C-951D-0E63AF587D10}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto parsed = Guid::parse(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->text(), "{A516D459-F9BF-489C-951D-0E63AF587D10}");
        }
    }
    // makeGuid works at compile time and gives the same value as the declared IDispatch
    // identifier; data4 begins with the fourth group, so its first byte is C0 from C000.
    constexpr Guid known = makeGuid("00020400-0000-0000-C000-000000000046");
    EXPECT_EQ(known, IDispatch::iid);
    EXPECT_EQ(known.data4[0], 0xC0);
}

TEST(BStr, TellsNullFromEmptyAndConvertsUtf8)
{
    // A default BStr is null, while one made from an empty string is empty but not null.
    EXPECT_TRUE(BStr().isNull());
    EXPECT_FALSE(BStr::fromUtf8("").isNull());
    EXPECT_TRUE(BStr::fromUtf8("").empty());
    // G, r, ü, ß, e, a space, two ideographs and a space make nine UTF-16 units, and the final
    // character brings the count to 11.
    const std::string text = "Grüße 文档 \xF0\x9F\x93\x84";
    const BStr s = BStr::fromUtf8(text);
    EXPECT_EQ(s.length(), 11u);   // the last character takes two UTF-16 units
    EXPECT_EQ(s.utf8(), text);
    // A byte that is not valid UTF-8 comes back as the three-byte replacement character between a
    // and b.
    EXPECT_EQ(BStr::fromUtf8("a\xFF" "b").utf8(), "a\xEF\xBF\xBD" "b");
}

// A counted object outside any module, to watch references.
struct CountedDispatch : IDispatch {
    // Release only counts down and never deletes, so the count of this stack object can be read at
    // any point.
    int refs = 1;
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return static_cast<uint32_t>(++refs); }
    uint32_t Release() override { return static_cast<uint32_t>(--refs); }
    HRESULT GetTypeInfoCount(unsigned*) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const std::string*, unsigned, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, LCID, uint16_t, DispParams*, Variant*) override { return E_NOTIMPL; }
};

TEST(Variant, CountsInterfaceReferencesAndKeepsValues)
{
    CountedDispatch target;
    {
        // The count goes to 2 on wrapping and 3 on copy, is unchanged by the move, drops to 2 when
        // c takes an integer, and returns to 1 once a leaves scope; the moved-from b holds nothing
        // to release.
        Variant a = Variant::dispatch(&target);
        EXPECT_EQ(target.refs, 2);
        Variant b = a;
        EXPECT_EQ(target.refs, 3);
        Variant c = std::move(b);
        EXPECT_EQ(target.refs, 3);
        EXPECT_EQ(c.asDispatch(), &target);
        c = Variant::i4(5);
        EXPECT_EQ(target.refs, 2);
    }
    EXPECT_EQ(target.refs, 1);
    EXPECT_TRUE(Variant::missing().isMissing());
    EXPECT_EQ(Variant::i2(-1).asI4(), -1);
    EXPECT_EQ(Variant::string("Check into Quillet").asString().utf8(), "Check into Quillet");
    VARIANT_BOOL flag = VARIANT_FALSE;
    // The variant holds a pointer to flag, so writing through it changes flag itself.
    Variant ref = Variant::boolRef(&flag);
    *ref.asBoolRef() = VARIANT_TRUE;
    EXPECT_EQ(flag, VARIANT_TRUE);
}

ComModule& testModule()
{
    // One module, built on first use, is shared by Sample and Source; objectCount counts their
    // live objects.
    static ComModule module({}, {});
    return module;
}

// A dual interface with two members, served from a name table.
struct ISample : IDispatch {
    static constexpr IID iid = makeGuid("0F0F0F0F-1111-2222-3333-444455556666");
};

class Sample : public ObjectRoot, public DispatchImpl<Sample, ISample> {
public:
    static ComModule& module() { return testModule(); }
    static std::span<const DispMember<Sample>> dispatchMembers()
    {
        // The names map to ids 7 and 8: Caption is a property only, and Add is a method taking two
        // arguments.
        static const DispMember<Sample> members[] = {
            {"Caption", 7, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, 0, &Sample::caption},
            {"Add", 8, DISPATCH_METHOD, 2, &Sample::add},
        };
        return members;
    }
    void* interfaceFor(const IID& iid) override
    {
        // Both identifiers are answered with the ISample pointer, which is also an IDispatch.
        return iid == ISample::iid || iid == IDispatch::iid ? static_cast<ISample*>(this) : nullptr;
    }
    HRESULT caption(DispParams& params, Variant* result)
    {
        if (!params.args.empty())
            return DISP_E_BADPARAMCOUNT;
        *result = Variant::string(m_caption);
        return S_OK;
    }
    HRESULT add(DispParams& params, Variant* result)
    {
        *result = Variant::i4(params.args[0].asI4() + params.args[1].asI4());
        return S_OK;
    }
    std::string m_caption = "Bar";
};

TEST(Dispatch, NameTableAnswersNamesAndCalls)
{
    ComPtr<IDispatch> object;
    ASSERT_EQ(createComObject<Sample>(nullptr, IDispatch::iid, object.putVoid()), S_OK);
    struct NameCase {
        const char* name;
        HRESULT hr;
        DISPID id;
    };
    // Lookup ignores case but not length: Captio and the empty name fail and set the id to
    // DISPID_UNKNOWN, which the start value of 0 shows is written.
    const NameCase names[] = {{"Caption", S_OK, 7}, {"cAPTION", S_OK, 7}, {"add", S_OK, 8},
                              {"Captio", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}, {"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}};
    for (const NameCase& c : names) {
        DISPID id = 0;
        EXPECT_EQ(dispatchIdOf(object.get(), c.name, id), c.hr) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    Variant result;
    EXPECT_EQ(dispatchGet(object.get(), 7, result), S_OK);
    EXPECT_EQ(result.asString().utf8(), "Bar");
    // The i2 argument is read through asI4, so 2 + 3 gives 5.
    EXPECT_EQ(dispatchCall(object.get(), 8, {Variant::i4(2), Variant::i2(3)}, &result), S_OK);
    EXPECT_EQ(result.asI4(), 5);
    EXPECT_EQ(dispatchCall(object.get(), 8, {Variant::i4(2)}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(dispatchCall(object.get(), 7, {}, &result), DISP_E_MEMBERNOTFOUND);   // a property, not a method
    EXPECT_EQ(dispatchGet(object.get(), 99, result), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(dispatchGet(nullptr, 7, result), E_POINTER);
}

TEST(ServerObjects, CountObjectsAndSupportAggregation)
{
    // Counted relative to before, because other tests share the module.
    const long before = testModule().objectCount();
    {
        ComPtr<ISample> object;
        ASSERT_EQ(createComObject<Sample>(nullptr, ISample::iid, object.putVoid()), S_OK);
        EXPECT_EQ(testModule().objectCount(), before + 1);
        ComPtr<IUnknown> a = object.as<IUnknown>();
        ComPtr<IUnknown> b = object.as<IDispatch>().as<IUnknown>();
        EXPECT_TRUE(a == b);   // one identity
        EXPECT_FALSE(object.as<IClassFactory>());
        ComPtr<ISample> none;
        EXPECT_EQ(createComObject<Sample>(nullptr, IClassFactory::iid, none.putVoid()), E_NOINTERFACE);
        EXPECT_EQ(testModule().objectCount(), before + 1);   // the refused object is gone
    }
    EXPECT_EQ(testModule().objectCount(), before);

    // The outer object counts every reference taken through the inner object's interfaces.
    struct Outer : IUnknown {
        // Like CountedDispatch, a stack object whose Release never deletes; QueryInterface answers
        // IUnknown itself and passes every other request to inner.
        int refs = 1;
        ComPtr<IUnknown> inner;
        HRESULT QueryInterface(const IID& iid, void** out) override
        {
            if (iid == IUnknown::iid) {
                *out = this;
                AddRef();
                return S_OK;
            }
            return inner->QueryInterface(iid, out);
        }
        uint32_t AddRef() override { return static_cast<uint32_t>(++refs); }
        uint32_t Release() override { return static_cast<uint32_t>(--refs); }
    } outer;
    // Starts non-null so the test can see the failed call write null.
    void* refused = reinterpret_cast<void*>(1);
    // With an outer object, asking for ISample is refused and asking for IUnknown below works.
    EXPECT_EQ(createComObject<Sample>(&outer, ISample::iid, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(createComObject<Sample>(&outer, IUnknown::iid, outer.inner.putVoid()), S_OK);
    EXPECT_EQ(testModule().objectCount(), before + 1);
    {
        ComPtr<ISample> sample;
        // The reference handed out through the inner object is counted on outer, raising its count
        // to 2.
        ASSERT_EQ(outer.QueryInterface(ISample::iid, sample.putVoid()), S_OK);
        EXPECT_EQ(outer.refs, 2);
        ComPtr<IUnknown> identity;
        sample->QueryInterface(IUnknown::iid, identity.putVoid());
        EXPECT_EQ(identity.get(), &outer);   // the aggregate's identity is the outer object
    }
    // Both references taken in the block have been returned to outer.
    EXPECT_EQ(outer.refs, 1);
    // Dropping the inner object's only reference ends it and restores the module count.
    outer.inner = nullptr;
    EXPECT_EQ(testModule().objectCount(), before);
}

// An event source with one connection point for a dispatch event interface.
struct IEvents : IDispatch {
    static constexpr IID iid = makeGuid("000C0351-0000-0000-C000-000000000046");
};

class Source : public ObjectRoot, public IConnectionPointContainer {
public:
    static ComModule& module() { return testModule(); }
    Source() : m_point(ConnectionPoint::create(IEvents::iid, this)) {}
    // FindConnectionPoint hands out references, so the point may outlive the source; it is
    // detached while the source still exists.
    ~Source() override { m_point->detach(); }
    void* interfaceFor(const IID& iid) override
    {
        return iid == IConnectionPointContainer::iid ? static_cast<IConnectionPointContainer*>(this) : nullptr;
    }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override
    {
        // The out pointer is cleared before the identifier check so a refusal leaves it null, and
        // on success one reference is added for the caller.
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (iid != IEvents::iid)
            return CONNECT_E_NOCONNECTION;
        *point = m_point.get();
        m_point->AddRef();
        return S_OK;
    }
    ComPtr<ConnectionPoint> m_point;
};

TEST(ConnectionPoints, SinkReceivesEventsUntilUnadvised)
{
    ComPtr<IConnectionPointContainer> source;
    ASSERT_EQ(createComObject<Source>(nullptr, IConnectionPointContainer::iid, source.putVoid()), S_OK);
    // A raw pointer to the point, so the test can fire events; source keeps the point alive.
    ConnectionPoint* point = static_cast<Source*>(source.get())->m_point.get();

    int clicks = 0;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    {
        DispEventSink sink(IEvents::iid, {{1, [&](DispParams& params) {
                                               ++clicks;
                                               EXPECT_EQ(params.args.size(), 2u);
                                           }}});
        // A sink connects once; while that connection holds, a second advise is refused, and the
        // cookie is non-zero.
        EXPECT_EQ(sink.advise(source.get()), S_OK);
        EXPECT_NE(sink.cookie(), 0u);
        EXPECT_EQ(sink.advise(source.get()), CONNECT_E_ADVISELIMIT);
        DispParams params;
        // Two arguments, as the handler expects: a null dispatch and a reference to cancel.
        params.args = {Variant::dispatch(nullptr), Variant::boolRef(&cancel)};
        point->fire(1, params);
        point->fire(2, params);   // not handled: ignored
        EXPECT_EQ(clicks, 1);
        // After unadvise the sink is gone from the point, so a second unadvise fails and firing
        // event 1 no longer counts.
        EXPECT_EQ(sink.unadvise(), S_OK);
        EXPECT_EQ(sink.unadvise(), CONNECT_E_NOCONNECTION);
        point->fire(1, params);
        EXPECT_EQ(clicks, 1);
        // Advised again and left connected, so leaving the block shows what destroying the sink
        // does.
        EXPECT_EQ(sink.advise(source.get()), S_OK);
        EXPECT_EQ(point->connectionCount(), 1u);
    }
    // A sink that goes unadvises itself, so no event reaches it afterwards.
    EXPECT_EQ(point->connectionCount(), 0u);
    EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);

    DispEventSink wrong(makeGuid("11111111-2222-3333-4444-555555555555"), {});
    // The source has no point for this identifier, so the refusal from FindConnectionPoint passes
    // through.
    EXPECT_EQ(wrong.advise(source.get()), CONNECT_E_NOCONNECTION);
    CountedDispatch noSink;
    uint32_t cookie = 7;
    // CountedDispatch refuses every QueryInterface, including one for the event interface; on this
    // failure the cookie is set to 0.
    EXPECT_EQ(point->Advise(&noSink, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
}

TEST(DropFiles, RoundTripsNamesAndRejectsMalformedBlocks)
{
    // A space, quotes, a 300-character name and non-ASCII text must all come back unchanged and in
    // order.
    const std::vector<std::string> names = {"/tmp/a b.txt", "/tmp/\"q\"", std::string(300, 'x'), "/tmp/文档"};
    const HGLOBAL drop = makeDropFiles(names);
    ASSERT_EQ(dropFileCount(drop), names.size());
    for (unsigned i = 0; i < names.size(); ++i)
        EXPECT_EQ(dropFileName(drop, i), names[i]);
    // Index 4 equals the count, so it is out of range.
    EXPECT_FALSE(dropFileName(drop, 4));
    EXPECT_EQ(dropFileCount(makeDropFiles({})), 0u);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each broken block starts from the good bytes: unterminated loses its last two bytes, the
    // zeros that close the list; badOffset changes byte 3, inside the leading offset to the names;
    // wide sets byte 16, the wide-names flag of the 20-byte DROPFILES header.
    std::vector<uint8_t> good = drop->bytes;
    std::vector<uint8_t> unterminated = good;
    unterminated.resize(unterminated.size() - 2);
    std::vector<uint8_t> badOffset = good;
    badOffset[3] = 0x7F;
    std::vector<uint8_t> wide = good;
    wide[16] = 1;
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"unterminated", unterminated},
        {"offset past the end", badOffset},
        {"wide names", wide},
    };
    for (const Case& c : cases) {
        // A fresh block for each case; each must read as holding no files.
        auto block = std::make_shared<GlobalMemory>();
        block->bytes = c.bytes;
        EXPECT_EQ(dropFileCount(block), 0u) << c.what;
        EXPECT_FALSE(dropFileName(block, 0)) << c.what;
    }
    EXPECT_EQ(dropFileCount(nullptr), 0u);
}

TEST(DropFiles, DataObjectAnswersOnlyTheDropFormat)
{
    ComPtr<IDataObject> object = FileDataObject::create({"/tmp/one"});
    ASSERT_TRUE(object);
    // Format 1, and a CF_HDROP request with lindex 0, are both refused with DV_E_FORMATETC; only
    // the default CF_HDROP request is answered.
    FORMATETC format;
    format.cfFormat = CF_HDROP;
    STGMEDIUM medium;
    ASSERT_EQ(object->GetData(&format, &medium), S_OK);
    EXPECT_EQ(dropFileName(medium.hGlobal, 0), "/tmp/one");
    // Releasing the medium frees its block and clears hGlobal.
    ReleaseStgMedium(&medium);
    EXPECT_FALSE(medium.hGlobal);
    format.cfFormat = 1;
    EXPECT_EQ(object->GetData(&format, &medium), DV_E_FORMATETC);
    format.cfFormat = CF_HDROP;
    format.lindex = 0;
    EXPECT_EQ(object->QueryGetData(&format), DV_E_FORMATETC);
    EXPECT_EQ(object->GetData(nullptr, &medium), E_INVALIDARG);
}

TEST(Registrar, NoRemoveForceRemoveAndForeignEntries)
{
    TempDir dir;
    Registry reg(dir.path());
    using Mode = RegKeySpec::Mode;
    RegistrarScript script;
    // The ProgID key is Normal, CLSID is NoRemove so unregistering leaves it, and the class key is
    // ForceRemove so registering first deletes what is there; %MODULE% is filled from the table
    // passed in.
    script.keys = {
        {"Sample.Prog", Mode::Normal, "Sample Class", {}, {{"CLSID", Mode::Normal, "{X}", {}, {}}}},
        {"CLSID", Mode::NoRemove, std::nullopt, {},
         {{"{X}", Mode::ForceRemove, "Sample Class", {{"AppID", ""}},
           {{"InprocServer32", Mode::Normal, "%MODULE%", {{"ThreadingModel", "Apartment"}}, {}}}}}},
    };
    // Foreign entries: a stale value inside the class key, another class, a value in the ProgID key.
    reg.setString(RegRoot::ClassesRoot, "CLSID\\{X}\\Stale", "", "old");
    reg.setString(RegRoot::ClassesRoot, "CLSID\\{Other}", "", "Other Class");
    reg.setString(RegRoot::ClassesRoot, "Sample.Prog", "Foreign", "kept");

    // The replacement text contains a percent sign of its own and is written as given, not read as
    // another placeholder.
    ASSERT_EQ(registerScript(reg, script, {{"MODULE", "/lib/100% sample.so"}}), S_OK);
    EXPECT_FALSE(reg.keyExists(RegRoot::ClassesRoot, "CLSID\\{X}\\Stale"));   // written anew
    EXPECT_EQ(reg.query(RegRoot::ClassesRoot, "CLSID\\{X}\\InprocServer32", "")->text, "/lib/100% sample.so");
    EXPECT_EQ(reg.query(RegRoot::ClassesRoot, "CLSID\\{X}", "AppID")->text, "");
    // With no value for MODULE, the placeholder cannot be filled.
    EXPECT_EQ(registerScript(reg, script, {}), E_INVALIDARG);   // unknown placeholder

    ASSERT_EQ(unregisterScript(reg, script, {{"MODULE", "x"}}), S_OK);
    // ForceRemove takes the whole class key, while the NoRemove parent keeps the other class.
    EXPECT_FALSE(reg.keyExists(RegRoot::ClassesRoot, "CLSID\\{X}"));
    EXPECT_TRUE(reg.keyExists(RegRoot::ClassesRoot, "CLSID\\{Other}"));
    EXPECT_FALSE(reg.keyExists(RegRoot::ClassesRoot, "Sample.Prog\\CLSID"));
    // Someone else's value keeps the ProgID key; only the script's default value went.
    EXPECT_EQ(reg.query(RegRoot::ClassesRoot, "Sample.Prog", "Foreign")->text, "kept");
    EXPECT_FALSE(reg.query(RegRoot::ClassesRoot, "Sample.Prog", ""));
    EXPECT_EQ(unregisterScript(reg, script, {{"MODULE", "x"}}), S_OK);   // twice is harmless

    // A registry on an empty path cannot be written.
    Registry nowhere{std::string()};
    EXPECT_EQ(registerScript(nowhere, script, {{"MODULE", "x"}}), REGDB_E_WRITEREGDB);
}

TEST(Hooks, MessageBoxAndClipboard)
{
    // Without a hook, MessageBox gives IDOK for an OK box and IDCANCEL for an OK and Cancel box.
    EXPECT_EQ(MessageBox(nullptr, "text", "Warning", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "text", "Warning", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
    std::string seen;
    setMessageBoxHook([&](const std::string& caption, const std::string& text, unsigned flags) {
        seen = caption + "|" + text + "|" + std::to_string(flags);
        return IDOK;
    });
    EXPECT_EQ(MessageBox(nullptr, "Do it?", "Warning", MB_OKCANCEL | MB_ICONWARNING), IDOK);
    // The hook receives caption, text and flags unchanged, with the flags printed in decimal.
    EXPECT_EQ(seen, "Warning|Do it?|49");
    // The hooks are process-wide, so this one, which captures seen by reference, is removed before
    // the test ends.
    setMessageBoxHook(nullptr);

    const HBITMAP face = Bitmap::fromArt(201, {"ab", "ba"}, {{'a', 0x00FF00}, {'b', 0xADD8E6}});
    // pixel takes column, then row: row 0 is ab, so column 1 is b and has b's colour.
    EXPECT_EQ(face->pixel(1, 0), 0xADD8E6u);
    int changes = 0;
    setClipboardObserver([&](const ClipboardContent&) { ++changes; });
    EXPECT_FALSE(SetClipboardData(CF_BITMAP, face));   // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));   // one holder at a time
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardData(CF_BITMAP, face));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardContent().bitmap, face);
    EXPECT_EQ(changes, 2);
    // Removed for the same reason as the message box hook, since the observer captures changes by
    // reference.
    setClipboardObserver(nullptr);
}

}  // namespace
