// The stand-in office host: add-in loading, connection and the script of user actions.
#include "OfficeHost.h"

#include "Hooks.h"
#include "OfficeAddinKeys.h"

#include <cctype>
#include <cstdlib>
#include <istream>
#include <strings.h>

namespace {
// The only LoadBehavior value that loads an add-in here.
constexpr uint32_t LoadAtStart = 3;
// How the host connects and lets go of an add-in.
constexpr int32_t ext_cm_Startup = 1;
// quit() passes HostShutdown to OnDisconnection, and disconnect() passes UserClosed.
constexpr int32_t ext_dm_HostShutdown = 0;
constexpr int32_t ext_dm_UserClosed = 1;

// Looked up by name, ignoring case. The "ms project" alias in officeAppByName relies on Project
// staying at index 1.
const OfficeAppInfo Apps[] = {
    {"Outlook", OfficeApp::Outlook, "Ambrel"},   {"Project", OfficeApp::Project, "Cindrel"},
    {"PowerPoint", OfficeApp::PowerPoint, "Dovrel"}, {"Word", OfficeApp::Word, "Estrel"},
    {"Excel", OfficeApp::Excel, "Fiorel"},       {"Visio", OfficeApp::Visio, "Gantrel"},
};

// The commands that only set the scene; the add-ins are connected before the first other one.
bool isSetUp(const std::string& command)
{
    // These commands do not trigger the automatic connect in runLine; "connect" is excluded there
    // separately.
    for (const char* name : {"open", "new", "close", "project-name", "explorer", "select", "item", "answer",
                             "clipboard", "fail"}) {
        if (command == name)
            return true;
    }
    return false;
}

// At least two hex digits: 1 gives "0x01" and 0x21 gives "0x21".
std::string flagsText(unsigned flags)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%02X", flags);
    return buffer;
}

// Uses the same escapes splitScriptLine reads back: a"b becomes "a\"b".
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A listed name must match exactly, case included. Any other text must be a number in any strtoul
// base with the top bit set, i.e. a failure code. "0x80004005" is accepted; "1" and "S_OK" are
// refused.
bool parseHresult(const std::string& text, HRESULT& hr)
{
    struct Named {
        const char* name;
        HRESULT hr;
    };
    static const Named names[] = {{"E_FAIL", E_FAIL},         {"E_ACCESSDENIED", E_ACCESSDENIED},
                                  {"E_NOTIMPL", E_NOTIMPL},   {"E_OUTOFMEMORY", E_OUTOFMEMORY},
                                  {"E_INVALIDARG", E_INVALIDARG}, {"E_NOINTERFACE", E_NOINTERFACE},
                                  {"CONNECT_E_CANNOTCONNECT", CONNECT_E_CANNOTCONNECT}};
    for (const Named& n : names) {
        if (text == n.name) {
            hr = n.hr;
            return true;
        }
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end || value > 0xFFFFFFFFul || !(value & 0x80000000ul))
        return false;
    hr = hresultFrom(static_cast<uint32_t>(value));
    return true;
}

bool parseIndex(const std::string& text, size_t& index)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // The leading-digit test refuses the sign and blanks strtoul would skip, so "-1" and " 2"
    // fail. Indexes above 1000 are refused too.
    if (text.empty() || *end || !std::isdigit(static_cast<unsigned char>(text[0])) || value > 1000)
        return false;
    index = value;
    return true;
}

// "/a/b.doc" gives "/a", "/b.doc" keeps the root "/", and "b.doc" with no slash gives "".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}
}  // namespace

const OfficeAppInfo* officeAppByName(const std::string& name)
{
    for (const OfficeAppInfo& info : Apps) {
        if (strcasecmp(name.c_str(), info.name) == 0)
            return &info;
    }
    // Apps[1] is Project.
    if (strcasecmp(name.c_str(), "ms project") == 0)
        return &Apps[1];
    return nullptr;
}

std::string officeAddinsKey(const OfficeAppInfo& info)
{
    const OfficeAddinKey* key = officeAddinKey(info.addin);
    // Empty when the add-in has no entry in the key table.
    return key ? std::string(key->hostKey) + "\\Addins" : std::string();
}

// A quote only starts a quoted word at the start of a word, so a"b stays one word. A quoted word
// ends at its closing quote even without a blank, so "a"b gives a and b. A backslash before any
// other character is kept. Example: open "My Doc.doc" read-only gives open, My Doc.doc and
// read-only.
bool splitScriptLine(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    word += line[i++];
                else
                    word += c;
            }
            if (!closed)
                return false;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

OfficeHost::OfficeHost(const OfficeAppInfo& info, bool lateBound, InprocLoader& loader, const Registry& registry,
                       std::ostream& out)
    : m_info(info), m_lateBound(lateBound), m_loader(loader), m_registry(registry), m_out(out), m_model(info.app),
      m_addInInst(FakeObject::create("COMAddIn"))
{
    // The hook captures this object, so the destructor removes it.
    setMessageBoxHook([this](const std::string& caption, const std::string& text, unsigned flags) {
        return answerBox(caption, text, flags);
    });
}

OfficeHost::~OfficeHost()
{
    setMessageBoxHook(nullptr);
}

void OfficeHost::print(const std::string& line)
{
    // Model calls made since the last print come out first, so the output keeps the order in which
    // things happened.
    printModelCalls();
    m_out << line << '\n';
    m_out.flush();
}

void OfficeHost::printModelCalls()
{
    for (const std::string& call : m_model.log())
        m_out << "  " << call << '\n';
    m_model.clearLog();
}

int OfficeHost::answerBox(const std::string& caption, const std::string& text, unsigned flags)
{
    // Closing the box is taken as Cancel for an OK/Cancel box (the low four flag bits) and as OK
    // otherwise. A set MessageBoxAnswer takes precedence over the queue, and queued answers are
    // used one per box, oldest first. Any answer other than IDOK prints as Cancel.
    int answer = (flags & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
    if (m_answer) {
        answer = m_answer(caption, text, flags);
    } else if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    print("  MessageBox(" + quoted(caption) + ", " + quoted(text) + ", " + flagsText(flags)
          + "): " + (answer == IDOK ? "OK" : "Cancel"));
    return answer;
}

int OfficeHost::loadAddins()
{
    const std::string key = officeAddinsKey(m_info);
    print(std::string(m_info.name) + ": add-ins under HKEY_CURRENT_USER\\" + key);
    // Each subkey name is a ProgID. It needs a DWORD LoadBehavior of 3, a class for the ProgID and
    // an instance of IDispatch (late-bound) or IDTExtensibility2. Only successes are kept; the
    // returned count also includes add-ins kept by earlier calls.
    for (const std::string& progId : m_registry.subKeys(RegRoot::CurrentUser, key)) {
        const auto behavior = m_registry.query(RegRoot::CurrentUser, key + "\\" + progId, "LoadBehavior");
        if (!behavior || behavior->type != RegValue::Type::Dword || behavior->dword != LoadAtStart) {
            print("skip " + progId + ": LoadBehavior is not 3");
            continue;
        }
        Addin addin;
        addin.progId = progId;
        HRESULT hr = m_loader.clsidFromProgId(progId, addin.clsid);
        if (FAILED(hr)) {
            print("load " + progId + ": no class: " + hresultText(hr));
            continue;
        }
        std::string library;
        m_loader.libraryOf(addin.clsid, library);
        if (m_lateBound)
            hr = m_loader.createInstance(addin.clsid, nullptr, IDispatch::iid, addin.late.putVoid());
        else
            hr = m_loader.createInstance(addin.clsid, nullptr, IDTExtensibility2::iid, addin.early.putVoid());
        std::string line = "load " + progId + " " + addin.clsid.text() + " from " + library + ": " + hresultText(hr);
        // The loader's last error is added only when it has one.
        if (FAILED(hr) && !m_loader.lastError().empty())
            line += " (" + m_loader.lastError() + ")";
        print(line);
        if (SUCCEEDED(hr))
            m_addins.push_back(std::move(addin));
    }
    return static_cast<int>(m_addins.size());
}

HRESULT OfficeHost::callAddin(Addin& addin, const char* method, std::vector<Variant> args)
{
    std::string call = addin.progId + "." + method + "(";
    for (size_t i = 0; i < args.size(); ++i)
        call += (i ? ", " : "") + describeVariant(args[i]);
    call += ")";
    print(call);
    HRESULT hr;
    // Late-bound calls resolve the name to a DISPID and go through dispatch with the arguments in
    // order. Early-bound calls pick the vtable method by name, with positions as connect and
    // disconnect build them, and pass null for the custom array.
    if (m_lateBound) {
        DISPID id = DISPID_UNKNOWN;
        hr = dispatchIdOf(addin.late.get(), method, id);
        print("  " + addin.progId + ".GetIDsOfNames(" + method + ") = " + std::to_string(id) + ": " + hresultText(hr));
        if (SUCCEEDED(hr))
            hr = dispatchCall(addin.late.get(), id, std::move(args));
    } else {
        const std::string name = method;
        IDTExtensibility2* e = addin.early.get();
        if (name == "OnConnection")
            hr = e->OnConnection(args[0].asDispatch(), args[1].asI4(), args[2].asDispatch(), nullptr);
        else if (name == "OnDisconnection")
            hr = e->OnDisconnection(args[0].asI4(), nullptr);
        else if (name == "OnAddInsUpdate")
            hr = e->OnAddInsUpdate(nullptr);
        else if (name == "OnStartupComplete")
            hr = e->OnStartupComplete(nullptr);
        else
            hr = e->OnBeginShutdown(nullptr);
    }
    print(addin.progId + "." + method + ": " + hresultText(hr));
    return hr;
}

void OfficeHost::connect()
{
    // Set first so runLine does not connect again. Add-ins loaded after an earlier connect are
    // connected on a later call.
    m_connected = true;
    for (Addin& addin : m_addins) {
        if (addin.connected)
            continue;
        addin.connected = true;
        // The custom array is empty; its place is an empty value.
        callAddin(addin, "OnConnection",
                  {Variant::dispatch(m_model.application()), Variant::i4(ext_cm_Startup),
                   Variant::dispatch(m_addInInst.get()), Variant()});
    }
    // Sent once per host, to the add-ins present at that moment; add-ins connected later never get
    // it.
    if (!m_startupComplete) {
        m_startupComplete = true;
        for (Addin& addin : m_addins)
            callAddin(addin, "OnStartupComplete", {Variant()});
    }
    printBars();
}

// m_connected stays true, so runLine will not reconnect on its own. Only an explicit "connect"
// calls OnConnection again, without OnStartupComplete.
void OfficeHost::disconnect()
{
    for (Addin& addin : m_addins) {
        if (!addin.connected)
            continue;
        addin.connected = false;
        callAddin(addin, "OnDisconnection", {Variant::i4(ext_dm_UserClosed), Variant()});
    }
}

void OfficeHost::quit()
{
    // quit runs once; later calls and later script commands do nothing.
    if (m_quit)
        return;
    m_quit = true;
    // Every connected add-in gets OnBeginShutdown before any gets OnDisconnection.
    for (Addin& addin : m_addins) {
        if (addin.connected)
            callAddin(addin, "OnBeginShutdown", {Variant()});
    }
    for (Addin& addin : m_addins) {
        if (addin.connected)
            callAddin(addin, "OnDisconnection", {Variant::i4(ext_dm_HostShutdown), Variant()});
        addin.connected = false;
    }
    // DllCanUnloadNow is asked before and after dropping the add-in's references, and only then
    // are unused libraries freed.
    for (Addin& addin : m_addins) {
        print(addin.progId + ".DllCanUnloadNow before release: " + hresultText(m_loader.canUnloadNow(addin.clsid)));
        // Only one of the two pointers is set, depending on the binding.
        addin.early = nullptr;
        addin.late = nullptr;
        print("release " + addin.progId);
        print(addin.progId + ".DllCanUnloadNow: " + hresultText(m_loader.canUnloadNow(addin.clsid)));
    }
    print("unloaded " + std::to_string(m_loader.freeUnusedLibraries()) + " libraries");
}

void OfficeHost::printBars()
{
    const auto& bars = m_model.bars();
    // The bar and button indexes printed here are the ones click takes.
    for (size_t b = 0; b < bars.size(); ++b) {
        print("bar " + std::to_string(b) + " " + quoted(bars[b].name) + (bars[b].visible ? " visible" : " hidden"));
        for (size_t i = 0; i < bars[b].buttons.size(); ++i) {
            const auto& button = bars[b].buttons[i];
            std::string line = "  button " + std::to_string(i) + ":";
            for (size_t p = 0; p < button.puts.size(); ++p)
                line += (p ? "; " : " ") + button.puts[p];
            print(line);
            if (button.face)
                print("  face: bitmap " + std::to_string(button.face->resourceId) + ", "
                      + std::to_string(button.face->width) + "x" + std::to_string(button.face->height) + ", "
                      + std::to_string(button.face->bitsPerPixel) + " bits");
        }
    }
}

bool OfficeHost::click(size_t bar, size_t button, bool withControl)
{
    const auto& bars = m_model.bars();
    // Out-of-range indexes leave the model untouched.
    if (bar >= bars.size() || button >= bars[bar].buttons.size())
        return false;
    m_model.click(bar, button, withControl);
    printModelCalls();
    return true;
}

void OfficeHost::openDocument(const std::string& fullName, bool readOnly)
{
    m_model.openDocument({folderOf(fullName), fullName, readOnly});
}

bool OfficeHost::error(const std::string& message)
{
    print("error: " + message);
    return false;
}

bool OfficeHost::runLine(const std::string& line)
{
    std::vector<std::string> words;
    if (!splitScriptLine(line, words))
        return error("unterminated quote");
    // A blank line or a first word starting with '#' (even a quoted one) is skipped without echo
    // and counts as well formed.
    if (words.empty() || words[0][0] == '#')
        return true;
    print("> " + line);
    // The first real command connects the add-ins automatically, unless connecting already
    // happened or the host has quit.
    if (!isSetUp(words[0]) && words[0] != "connect" && !m_connected && !m_quit)
        connect();
    const bool ok = runWords(words);
    printModelCalls();
    return ok;
}

bool OfficeHost::runWords(const std::vector<std::string>& w)
{
    const std::string& command = w[0];
    const size_t n = w.size();
    // After quit every command is refused and counted as malformed.
    if (m_quit)
        return error("the host has quit");
    // Each command checks its word count; a wrong count falls through to the final error.
    if (command == "open" && (n == 2 || (n == 3 && w[2] == "read-only"))) {
        openDocument(w[1], n == 3);
    } else if (command == "new" && n == 1) {
        m_model.openDocument({"", "Document1", false});
    } else if (command == "close" && n == 1) {
        m_model.closeDocument();
    } else if (command == "project-name" && n == 2) {
        m_model.setProjectName(w[1]);
    } else if (command == "explorer" && n == 2 && (w[1] == "on" || w[1] == "off")) {
        m_model.setExplorer(w[1] == "on");
    } else if (command == "select" && n == 1) {
        m_model.select({});
    } else if (command == "item" && n >= 2) {
        // "item" adds to the current selection, and "select" empties it first.
        std::vector<OfficeItem> items = m_model.selection();
        OfficeItem item;
        if (w[1] == "mail" && (n == 3 || n == 4)) {
            // The subject is the third word; the class defaults to IPM.Note.
            item = {OfficeItem::Kind::Mail, n == 4 ? w[3] : "IPM.Note", w[2]};
        } else if (w[1] == "other" && n <= 3) {
            item = {OfficeItem::Kind::Other, n == 3 ? w[2] : "IPM.Contact", ""};
        } else if (w[1] == "broken" && n == 2) {
            item = {OfficeItem::Kind::Broken, "", ""};
        } else {
            return error("item mail <subject> [<class>] | item other [<class>] | item broken");
        }
        items.push_back(std::move(item));
        m_model.select(std::move(items));
    } else if (command == "answer" && n == 2 && (w[1] == "ok" || w[1] == "cancel")) {
        // Queued for answerBox, which uses them oldest first.
        m_answers.push_back(w[1] == "ok" ? IDOK : IDCANCEL);
    } else if (command == "clipboard" && n == 2) {
        OpenClipboard(nullptr);
        EmptyClipboard();
        SetClipboardText(w[1]);
        CloseClipboard();
    } else if (command == "fail" && (n == 2 || n == 3)) {
        HRESULT hr = E_FAIL;
        if (n == 3 && !parseHresult(w[2], hr))
            return error("not a failure code: " + w[2]);
        m_model.fail(w[1], hr);
    } else if (command == "connect" && n == 1) {
        connect();
    } else if (command == "click" && n <= 4) {
        // Defaults are bar 0, button 0, with control. "click 1" is bar 1 button 0, and "click
        // --no-control 2 3" is bar 2 button 3.
        size_t i = 1;
        bool withControl = true;
        if (i < n && w[i] == "--no-control") {
            withControl = false;
            ++i;
        }
        size_t bar = 0, button = 0;
        // A word left over after the two indexes leaves i below n and is refused.
        if ((i < n && !parseIndex(w[i++], bar)) || (i < n && !parseIndex(w[i++], button)) || i < n)
            return error("click [--no-control] [<bar> [<button>]]");
        if (!click(bar, button, withControl))
            return error("no button " + std::to_string(button) + " on bar " + std::to_string(bar));
    } else if (command == "print" && n == 2 && w[1] == "bars") {
        printBars();
    } else if (command == "print" && n == 2 && w[1] == "clipboard") {
        const ClipboardContent content = GetClipboardContent();
        if (content.format == CF_TEXT)
            print("clipboard: text " + quoted(content.text));
        else if (content.format == CF_BITMAP && content.bitmap)
            print("clipboard: bitmap " + std::to_string(content.bitmap->resourceId));
        else
            print("clipboard: empty");
    } else if (command == "print" && n == 2 && w[1] == "saves") {
        print("saves: " + std::to_string(m_model.saveCount()));
    } else if (command == "disconnect" && n == 1) {
        disconnect();
    } else if (command == "quit" && n == 1) {
        quit();
    } else {
        return error("unknown command or wrong arguments: " + command);
    }
    return true;
}

int OfficeHost::runScript(std::istream& in)
{
    int malformed = 0;
    std::string line;
    while (!m_quit && std::getline(in, line)) {
        // The carriage return is stripped so scripts with CRLF line ends give the same words.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!runLine(line))
            ++malformed;
    }
    // A script that never quit still connects (if it never did) and quits, so the add-ins always
    // see the shutdown sequence.
    if (!m_quit) {
        if (!m_connected)
            connect();
        quit();
    }
    return malformed;
}
