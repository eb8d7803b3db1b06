// The stand-in office host's object model.
#include "OfficeModel.h"

#include "Hooks.h"
#include "OfficeInterfaces.h"

#include <fstream>

namespace {
constexpr uint16_t Get = DISPATCH_PROPERTYGET;
constexpr uint16_t Put = DISPATCH_PROPERTYPUT;
constexpr uint16_t Method = DISPATCH_METHOD;

IID applicationIid(OfficeApp app)
{
    switch (app) {
    case OfficeApp::Outlook: return IID_OutlookApplication;
    case OfficeApp::Project: return IID_ProjectApplication;
    case OfficeApp::PowerPoint: return IID_PowerPointApplication;
    case OfficeApp::Word: return IID_WordApplication;
    case OfficeApp::Excel: return IID_ExcelApplication;
    case OfficeApp::Visio: return IID_VisioApplication;
    }
    return IID_WordApplication;
}

const char* activeDocumentName(OfficeApp app)
{
    switch (app) {
    case OfficeApp::PowerPoint: return "ActivePresentation";
    case OfficeApp::Excel: return "ActiveWorkbook";
    default: return "ActiveDocument";
    }
}

std::string joinArgs(const DispParams& params)
{
    std::string out;
    for (size_t i = 0; i < params.args.size(); ++i) {
        if (i)
            out += ", ";
        out += describeVariant(params.args[i]);
    }
    return out;
}
}  // namespace

std::string describeVariant(const Variant& value)
{
    switch (value.type()) {
    case VT_EMPTY: return "empty";
    case VT_BSTR: {
        if (value.asString().isNull())
            return "null";
        // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "\"" + text + "\"".
        std::string quoted = "\"";
        quoted += value.asString().utf8();
        quoted += '"';
        return quoted;
    }
    case VT_I2:
    case VT_I4: return std::to_string(value.asI4());
    case VT_BOOL: return value.asBool() ? "true" : "false";
    case VT_ERROR: return value.isMissing() ? "missing" : hresultText(value.asError());
    case VT_DISPATCH: {
        auto* fake = dynamic_cast<FakeObject*>(value.asDispatch());
        return fake ? "<" + fake->typeName() + ">" : value.asDispatch() ? "<object>" : "<null>";
    }
    default: return "?";
    }
}

OfficeModel::OfficeModel(OfficeApp app) : m_app(app), m_application(makeApplication()) {}

OfficeModel::~OfficeModel() = default;

void OfficeModel::fail(const std::string& member, HRESULT hr)
{
    m_failures[member] = hr;
    if (member == "Advise") {
        for (auto& bar : m_bars) {
            for (auto& button : bar.buttons)
                button.object->failAdvise(hr);
        }
    }
}

void OfficeModel::openDocument(const OfficeDocument& document)
{
    m_document = document;
}

HRESULT OfficeModel::failure(const std::string& member) const
{
    const auto it = m_failures.find(member);
    return it == m_failures.end() ? S_OK : it->second;
}

HRESULT OfficeModel::record(const std::string& call, HRESULT hr)
{
    m_log.push_back(call + ": " + hresultText(hr));
    return hr;
}

ComPtr<FakeObject> OfficeModel::makeApplication()
{
    ComPtr<FakeObject> app = FakeObject::create("Application");
    app->answer(applicationIid(m_app));
    auto commandBars = [this](DispParams&, Variant* result) {
        if (HRESULT hr = failure("Application.CommandBars"); FAILED(hr))
            return record("Application.CommandBars", hr);
        *result = Variant::dispatch(makeCommandBars().get());
        return record("Application.CommandBars", S_OK);
    };
    if (m_app == OfficeApp::Outlook) {
        app->addMember("ActiveExplorer", 100, Get, [this](DispParams&, Variant* result) {
            if (m_explorerPresent)
                *result = Variant::dispatch(makeExplorer().get());
            return record("Application.ActiveExplorer", S_OK);
        });
        return app;
    }
    app->addMember("CommandBars", m_app == OfficeApp::Project ? DISPID_ProjectCommandBars : 101, Get, commandBars);
    auto activeDocument = [this](DispParams&, Variant* result) {
        if (m_document)
            *result = Variant::dispatch(makeDocument().get());
        return record(std::string("Application.") + activeDocumentName(m_app), S_OK);
    };
    if (m_app == OfficeApp::Project) {
        app->addMember("Name", DISPID_ProjectName, Get, [this](DispParams&, Variant* result) {
            *result = Variant::string(m_projectName);
            return record("Application.Name", S_OK);
        });
        app->addMember("ActiveProject", DISPID_ProjectActiveProject, Get, activeDocument);
        app->addMember("FileSave", DISPID_ProjectSave, Method, [this](DispParams&, Variant* result) {
            const HRESULT hr = failure("Save");
            if (SUCCEEDED(hr))
                ++m_saves;
            *result = Variant::boolean(SUCCEEDED(hr));
            return record("Application.FileSave()", hr);
        });
    } else {
        app->addMember(activeDocumentName(m_app), 102, Get, activeDocument);
    }
    return app;
}

ComPtr<FakeObject> OfficeModel::makeCommandBars()
{
    ComPtr<FakeObject> bars = FakeObject::create("CommandBars");
    bars->addMember("Add", 200, Method, [this](DispParams& params, Variant* result) {
        const std::string call = "CommandBars.Add(" + joinArgs(params) + ")";
        if (HRESULT hr = failure("CommandBars.Add"); FAILED(hr))
            return record(call, hr);
        BarView bar;
        bar.name = params.args.empty() ? std::string() : params.args[0].asString().utf8();
        m_bars.push_back(bar);
        *result = Variant::dispatch(makeBar(m_bars.size() - 1).get());
        return record(call, S_OK);
    });
    return bars;
}

ComPtr<FakeObject> OfficeModel::makeBar(size_t index)
{
    ComPtr<FakeObject> bar = FakeObject::create("CommandBar");
    bar->addMember("Controls", 300, Get, [this, index](DispParams&, Variant* result) {
        *result = Variant::dispatch(makeControls(index).get());
        return record("CommandBar.Controls", S_OK);
    });
    bar->addMember("Visible", 301, Put, [this, index](DispParams& params, Variant*) {
        const std::string call = "CommandBar.Visible = " + describeVariant(params.args[0]);
        if (HRESULT hr = failure("CommandBar.Visible"); FAILED(hr))
            return record(call, hr);
        m_bars[index].visible = params.args[0].asBool() != 0;
        return record(call, S_OK);
    });
    return bar;
}

ComPtr<FakeObject> OfficeModel::makeControls(size_t barIndex)
{
    ComPtr<FakeObject> controls = FakeObject::create("CommandBarControls");
    controls->addMember("Add", 400, Method, [this, barIndex](DispParams& params, Variant* result) {
        const std::string call = "CommandBarControls.Add(" + joinArgs(params) + ")";
        if (HRESULT hr = failure("Controls.Add"); FAILED(hr))
            return record(call, hr);
        *result = Variant::dispatch(makeButton(barIndex).get());
        return record(call, S_OK);
    });
    return controls;
}

ComPtr<FakeObject> OfficeModel::makeButton(size_t barIndex)
{
    ComPtr<FakeObject> button = FakeObject::create("CommandBarButton");
    button->answer(IID_CommandBarButton);
    button->addEvents(DIID_CommandBarButtonEvents);
    if (HRESULT hr = failure("Advise"); FAILED(hr))
        button->failAdvise(hr);
    const size_t buttonIndex = m_bars[barIndex].buttons.size();
    m_bars[barIndex].buttons.push_back({{}, nullptr, button});
    DISPID id = 500;
    for (const char* property : {"Style", "Visible", "Caption", "Enabled", "TooltipText", "Tag"}) {
        const std::string name = property;
        button->addMember(name, id++, Put, [this, barIndex, buttonIndex, name](DispParams& params, Variant*) {
            const std::string put = name + " = " + describeVariant(params.args[0]);
            if (HRESULT hr = failure("Button." + name); FAILED(hr))
                return record("CommandBarButton." + put, hr);
            m_bars[barIndex].buttons[buttonIndex].puts.push_back(put);
            return record("CommandBarButton." + put, S_OK);
        });
    }
    button->addMember("PasteFace", id++, Method, [this, barIndex, buttonIndex](DispParams&, Variant*) {
        if (HRESULT hr = failure("Button.PasteFace"); FAILED(hr))
            return record("CommandBarButton.PasteFace()", hr);
        const ClipboardContent content = GetClipboardContent();
        if (content.format != CF_BITMAP)
            return record("CommandBarButton.PasteFace()", E_FAIL);
        m_bars[barIndex].buttons[buttonIndex].face = content.bitmap;
        m_bars[barIndex].buttons[buttonIndex].puts.push_back("PasteFace()");
        return record("CommandBarButton.PasteFace()", S_OK);
    });
    return button;
}

void OfficeModel::click(size_t bar, size_t button, bool withControl)
{
    FakeObject* object = m_bars.at(bar).buttons.at(button).object.get();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    DispParams params;
    params.args = {Variant::dispatch(withControl ? object : nullptr), Variant::boolRef(&cancel)};
    m_log.push_back("Click " + std::to_string(object->events()->connectionCount()) + " sink(s)");
    object->events()->fire(DISPID_Click, params);
}

ComPtr<FakeObject> OfficeModel::makeDocument()
{
    const bool project = m_app == OfficeApp::Project;
    ComPtr<FakeObject> doc = FakeObject::create("Document");
    doc->addMember("Path", project ? DISPID_ProjectPath : 600, Get, [this](DispParams&, Variant* result) {
        *result = m_document && !m_document->pathIsNull ? Variant::string(m_document->path) : Variant::string(BStr());
        return record("Document.Path", S_OK);
    });
    doc->addMember("ReadOnly", project ? DISPID_ProjectReadOnly : 601, Get, [this](DispParams&, Variant* result) {
        *result = Variant::boolean(m_document && m_document->readOnly);
        return record("Document.ReadOnly", S_OK);
    });
    doc->addMember("FullName", project ? DISPID_ProjectFullName : 602, Get, [this](DispParams&, Variant* result) {
        *result = Variant::string(m_document ? m_document->fullName : std::string());
        return record("Document.FullName", S_OK);
    });
    if (!project) {
        doc->addMember("Save", 603, Method, [this](DispParams&, Variant*) {
            const HRESULT hr = failure("Save");
            if (SUCCEEDED(hr))
                ++m_saves;
            return record("Document.Save()", hr);
        });
    }
    return doc;
}

ComPtr<FakeObject> OfficeModel::makeExplorer()
{
    ComPtr<FakeObject> explorer = FakeObject::create("Explorer");
    explorer->addMember("CommandBars", 700, Get, [this](DispParams&, Variant* result) {
        if (HRESULT hr = failure("Application.CommandBars"); FAILED(hr))
            return record("Explorer.CommandBars", hr);
        *result = Variant::dispatch(makeCommandBars().get());
        return record("Explorer.CommandBars", S_OK);
    });
    explorer->addMember("Selection", 701, Get, [this](DispParams&, Variant* result) {
        *result = Variant::dispatch(makeSelection().get());
        return record("Explorer.Selection", S_OK);
    });
    return explorer;
}

ComPtr<FakeObject> OfficeModel::makeSelection()
{
    ComPtr<FakeObject> selection = FakeObject::create("Selection");
    selection->addMember("Count", 800, Get, [this](DispParams&, Variant* result) {
        *result = Variant::i4(static_cast<int32_t>(m_selection.size()));
        return record("Selection.Count", S_OK);
    });
    selection->addMember("Item", 801, Method, [this](DispParams& params, Variant* result) {
        const int32_t index = params.args.empty() ? 0 : params.args[0].asI4();
        const std::string call = "Selection.Item(" + std::to_string(index) + ")";
        if (index < 1 || index > static_cast<int32_t>(m_selection.size())
            || m_selection[static_cast<size_t>(index - 1)].kind == OfficeItem::Kind::Broken)
            return record(call, E_FAIL);
        *result = Variant::dispatch(makeItem(m_selection[static_cast<size_t>(index - 1)]).get());
        return record(call, S_OK);
    });
    return selection;
}

ComPtr<FakeObject> OfficeModel::makeItem(const OfficeItem& item)
{
    ComPtr<FakeObject> object = FakeObject::create(item.kind == OfficeItem::Kind::Mail ? "MailItem" : "ContactItem");
    object->addMember("MessageClass", 900, Get, [this, item](DispParams&, Variant* result) {
        *result = Variant::string(item.messageClass);
        return record("Item.MessageClass", S_OK);
    });
    if (item.kind != OfficeItem::Kind::Mail)
        return object;
    object->answer(IID_MailItem);
    object->addMember("Subject", 901, Get, [this, item](DispParams&, Variant* result) {
        *result = Variant::string(item.subject);
        return record("MailItem.Subject", S_OK);
    });
    object->addMember("SaveAs", 902, Method, [this, item](DispParams& params, Variant*) {
        const std::string call = "MailItem.SaveAs(" + joinArgs(params) + ")";
        if (HRESULT hr = failure("SaveAs"); FAILED(hr))
            return record(call, hr);
        const std::string path = params.args.empty() ? std::string() : params.args[0].asString().utf8();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "mail: " << item.subject << "\n";
        return record(call, out ? S_OK : E_FAIL);
    });
    return object;
}
