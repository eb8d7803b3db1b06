// The stand-in office host's object model: the application of one of the six hosts with its
// command bars, documents, Explorer selection and mails, recording every call an add-in makes.
#pragma once
#include "Bitmap.h"
#include "FakeObject.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

enum class OfficeApp { Outlook, Project, PowerPoint, Word, Excel, Visio };

struct OfficeDocument {
    std::string path;        // the folder; empty for a document never saved
    std::string fullName;
    bool readOnly = false;
    bool pathIsNull = false; // no text at all rather than an empty one
};

struct OfficeItem {
    enum class Kind { Mail, Other, Broken } kind = Kind::Mail;
    std::string messageClass = "IPM.Note";
    std::string subject;
};

class OfficeModel {
public:
    explicit OfficeModel(OfficeApp app);
    ~OfficeModel();
    OfficeModel(const OfficeModel&) = delete;
    OfficeModel& operator=(const OfficeModel&) = delete;

    OfficeApp app() const { return m_app; }
    IDispatch* application() const { return m_application.get(); }
    const std::vector<std::string>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // Makes a member fail: "CommandBars.Add", "Controls.Add", "Advise", "Save", "SaveAs",
    // "Application.CommandBars", or a property put such as "Button.Caption".
    void fail(const std::string& member, HRESULT hr = E_FAIL);
    void setExplorer(bool present) { m_explorerPresent = present; }
    void openDocument(const OfficeDocument& document);
    void closeDocument() { m_document.reset(); }
    void select(std::vector<OfficeItem> items) { m_selection = std::move(items); }
    const std::vector<OfficeItem>& selection() const { return m_selection; }
    const std::optional<OfficeDocument>& document() const { return m_document; }
    void setProjectName(std::string name) { m_projectName = std::move(name); }

    struct ButtonView {
        std::vector<std::string> puts;   // "Style = 3", in the order made
        HBITMAP face;
        ComPtr<FakeObject> object;
    };
    struct BarView {
        std::string name;
        std::vector<ButtonView> buttons;
        bool visible = false;
    };
    const std::vector<BarView>& bars() const { return m_bars; }
    // Fires the button's Click event; `withControl` false passes no button.
    void click(size_t bar, size_t button, bool withControl = true);
    int saveCount() const { return m_saves; }

private:
    ComPtr<FakeObject> makeApplication();
    ComPtr<FakeObject> makeCommandBars();
    ComPtr<FakeObject> makeBar(size_t index);
    ComPtr<FakeObject> makeControls(size_t bar);
    ComPtr<FakeObject> makeButton(size_t bar);
    ComPtr<FakeObject> makeDocument();
    ComPtr<FakeObject> makeExplorer();
    ComPtr<FakeObject> makeSelection();
    ComPtr<FakeObject> makeItem(const OfficeItem& item);
    HRESULT record(const std::string& call, HRESULT hr);
    HRESULT failure(const std::string& member) const;

    OfficeApp m_app;
    ComPtr<FakeObject> m_application;
    std::vector<std::string> m_log;
    std::map<std::string, HRESULT> m_failures;
    bool m_explorerPresent = true;
    std::optional<OfficeDocument> m_document;
    std::vector<OfficeItem> m_selection;
    std::string m_projectName = "Project";
    std::vector<BarView> m_bars;
    int m_saves = 0;
};

// "\"text\"", "3", "true", "missing", "<CommandBar>": one argument as the log shows it.
std::string describeVariant(const Variant& value);
