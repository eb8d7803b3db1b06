// The stand-in office host: loads the add-ins registered for one office application, connects
// them to its recording object model and runs a script of user actions against them, printing
// every call with its arguments and result.
#pragma once
#include "InprocLoader.h"
#include "OfficeInterfaces.h"
#include "OfficeModel.h"

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct OfficeAppInfo {
    const char* name;    // "Word", as the host calls itself
    OfficeApp app;
    const char* addin;   // the add-in whose key table entry names this host's key
};

// The host named on the command line ("word", "Word", "ms project"...); null when unknown.
const OfficeAppInfo* officeAppByName(const std::string& name);
// HKEY_CURRENT_USER\<host key>\Addins of the application.
std::string officeAddinsKey(const OfficeAppInfo& info);

// Splits a script line into words: blanks separate them, double quotes group them, and inside
// quotes \" and \\ stand for a quote and a backslash. False for an unterminated quote.
bool splitScriptLine(const std::string& line, std::vector<std::string>& words);

class OfficeHost {
public:
    // Answers a message box for the host; the default answers the queued `answer` lines, else
    // as closing the box would.
    using MessageBoxAnswer = std::function<int(const std::string& caption, const std::string& text, unsigned flags)>;

    OfficeHost(const OfficeAppInfo& info, bool lateBound, InprocLoader& loader, const Registry& registry,
               std::ostream& out);
    ~OfficeHost();
    OfficeHost(const OfficeHost&) = delete;
    OfficeHost& operator=(const OfficeHost&) = delete;

    // Reads the Addins key and creates every add-in whose LoadBehavior is 3; returns how many.
    int loadAddins();
    // Connects every loaded add-in that is not connected and, the first time, tells them the
    // start is complete.
    void connect();
    // OnDisconnection for every connected add-in (the user unloads them).
    void disconnect();
    // The host ends: OnBeginShutdown and OnDisconnection, the add-ins released, each library
    // asked whether it can be unloaded, and the unused ones unloaded.
    void quit();

    // Runs one script line; false when it was malformed (the message is printed). `quit`
    // ends the script: `finished()` turns true.
    bool runLine(const std::string& line);
    // Runs every line of `in`, then quits when the script did not. Returns the count of
    // malformed lines.
    int runScript(std::istream& in);
    bool finished() const { return m_quit; }

    void setMessageBoxAnswer(MessageBoxAnswer answer) { m_answer = std::move(answer); }
    // Clicks button `button` of bar `bar` (as the Qt window does); false when there is none.
    bool click(size_t bar, size_t button, bool withControl = true);
    void openDocument(const std::string& fullName, bool readOnly);
    OfficeModel& model() { return m_model; }
    const OfficeAppInfo& info() const { return m_info; }
    bool connected() const { return m_connected; }
    void printBars();

private:
    struct Addin {
        std::string progId;
        CLSID clsid{};
        ComPtr<IDTExtensibility2> early;
        ComPtr<IDispatch> late;
        bool connected = false;
    };
    HRESULT callAddin(Addin& addin, const char* method, std::vector<Variant> args);
    void printModelCalls();
    void print(const std::string& line);
    int answerBox(const std::string& caption, const std::string& text, unsigned flags);
    bool runWords(const std::vector<std::string>& words);
    bool error(const std::string& message);

    const OfficeAppInfo& m_info;
    bool m_lateBound;
    InprocLoader& m_loader;
    const Registry& m_registry;
    std::ostream& m_out;
    OfficeModel m_model;
    ComPtr<FakeObject> m_addInInst;
    std::vector<Addin> m_addins;
    std::deque<int> m_answers;
    MessageBoxAnswer m_answer;
    bool m_connected = false;
    bool m_startupComplete = false;
    bool m_quit = false;
};
