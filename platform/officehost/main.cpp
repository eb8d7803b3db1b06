// office-host: a stand-in office application that loads the add-ins registered for it, connects
// them and runs a script of user actions from standard input, or shows a small window.
#include "OfficeHost.h"
#include "OfficeWindow.h"

#include "Hooks.h"

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
const char* const Usage =
    "usage: office-host --app outlook|project|powerpoint|word|excel|visio [options] [<document>]\n"
    "options:\n"
    "  --late-bound        call the add-ins through IDispatch, by name\n"
    "  --read-only         open <document> read-only\n"
    "  --trace             print the add-ins' trace lines\n"
    "  --gui               show a window instead of reading a script\n"
    "  --script FILE       with --gui: run the lines of FILE before the window shows\n"
    "script lines (standard input; '#' starts a comment):\n"
    "  open <file> [read-only] | new | close          the active document\n"
    "  project-name <text>                            Project's name property\n"
    "  explorer on|off                                Outlook's Explorer window at connection\n"
    "  select | item mail <subject> [<class>] | item other [<class>] | item broken\n"
    "  answer ok|cancel                               the answer to the next message box\n"
    "  clipboard <text>                               put text on the clipboard\n"
    "  fail <member> [<code>]                         CommandBars.Add, Controls.Add, Advise, Save,\n"
    "                                                 SaveAs, Application.CommandBars, Button.<property>,\n"
    "                                                 CommandBar.Visible\n"
    "  connect | click [--no-control] [<bar> [<button>]] | disconnect | quit\n"
    "  print bars | print clipboard | print saves\n"
    "The add-ins are connected at the first line other than open, new, close, project-name,\n"
    "explorer, select, item, answer, clipboard and fail; the script's end quits.\n";

int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    const OfficeAppInfo* app = nullptr;
    bool lateBound = false;
    bool gui = false;
    bool trace = false;
    bool readOnly = false;
    std::string script;
    std::string document;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--app" && i + 1 < argc) {
            app = officeAppByName(argv[++i]);
            if (!app) {
                std::fprintf(stderr, "office-host: unknown application %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--late-bound") {
            lateBound = true;
        } else if (arg == "--gui") {
            gui = true;
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--read-only") {
            readOnly = true;
        } else if (arg == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && document.empty()) {
            document = arg;
        } else {
            return usage();
        }
    }
    if (!app)
        return usage();

    std::ostringstream transcript;
    std::ostream& out = gui ? static_cast<std::ostream&>(transcript) : std::cout;
    if (trace)
        setTraceSink([&out](const std::string& line) { out << "  trace: " << line << '\n'; });
    int status = 0;
    {
        InprocLoader loader;
        const Registry registry;
        OfficeHost host(*app, lateBound, loader, registry, out);
        host.loadAddins();
        if (!document.empty())
            host.openDocument(document, readOnly);
        if (gui) {
            QApplication application(argc, argv);
            if (!script.empty()) {
                std::ifstream in(script);
                if (!in) {
                    std::fprintf(stderr, "office-host: cannot read %s\n", script.c_str());
                    return 1;
                }
                for (std::string line; !host.finished() && std::getline(in, line);)
                    host.runLine(line);
            }
            if (!host.connected())
                host.connect();
            OfficeWindow window(host, transcript);
            window.show();
            status = application.exec();
            host.quit();
            std::cout << transcript.str();   // what the window had no chance to show
        } else {
            status = host.runScript(std::cin) == 0 ? 0 : 1;
        }
    }
    setTraceSink(nullptr);
    return status;
}
