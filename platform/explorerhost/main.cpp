// explorer-host: a stand-in file manager that loads the registered context-menu handlers.
#include "ContextMenuHost.h"
#include "ExplorerWindow.h"
#include "Hooks.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {
// Printed to standard output for --help, and to standard error by usage() whenever an argument
// cannot be taken.
const char* const Usage =
    "usage: explorer-host [options] <file>...\n"
    "       explorer-host --gui [<folder or file>...]\n"
    "options:\n"
    "  --position N        insert position offered to the handlers, among the host's own\n"
    "                      items Open and Properties (default 1)\n"
    "  --first N           first command id offered (default 100)\n"
    "  --last N            last command id offered (default 32767)\n"
    "  --default-only      ask for the default item only\n"
    "  --no-data-object    initialise the handlers without a data object\n"
    "  --interleave        use two objects of each handler in turn; the second gets the\n"
    "                      files named with --second\n"
    "  --second FILE       a file of the second object's selection (repeatable)\n"
    "  --help-text N       ask for the help text of command offset N, narrow and wide\n"
    "  --size N            buffer size in characters for --help-text (default 64)\n"
    "  --invoke N          invoke command offset N\n"
    "  --verb TEXT         invoke the command named by a text verb\n"
    "  --trace             print the handlers' trace lines on standard error\n";

// strtoul with base 0 reads decimal, hexadecimal after 0x or octal after a leading 0, so "0x20"
// gives 32. Empty text, trailing characters ("12k") and values above 32 bits are refused.
bool number(const char* text, unsigned& value)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (!*text || *end || v > 0xFFFFFFFFul)
        return false;
    value = static_cast<unsigned>(v);
    return true;
}

// Exit status 2 marks a command line that could not be read.
int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    ExplorerOptions options;
    bool gui = false;
    bool trace = false;
    // An option that takes a value only consumes the next argument when one exists. Otherwise it
    // falls through to the final else, so "--first" as the last argument prints the usage and
    // exits with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned value = 0;
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--gui") {
            gui = true;
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--default-only") {
            options.defaultOnly = true;
        } else if (arg == "--no-data-object") {
            options.withDataObject = false;
        } else if (arg == "--interleave") {
            options.interleave = true;
        } else if (arg == "--second" && hasValue) {
            options.secondFiles.push_back(argv[++i]);
        } else if (arg == "--verb" && hasValue) {
            options.invokeVerbs.push_back(argv[++i]);
        } else if ((arg == "--position" || arg == "--first" || arg == "--last" || arg == "--help-text"
                    || arg == "--size" || arg == "--invoke")
                   && hasValue && number(argv[i + 1], value)) {
            // The value is consumed only after number() accepted it. "--size abc" never gets here
            // and ends in usage().
            ++i;
            if (arg == "--position")
                options.position = value;
            else if (arg == "--first")
                options.first = value;
            else if (arg == "--last")
                options.last = value;
            else if (arg == "--help-text")
                options.helpOffsets.push_back(value);
            else if (arg == "--size")
                options.helpSize = value;
            else
                options.invokeOffsets.push_back(value);
        } else if (arg == "--") {
            // Every argument after "--" is a file, even one starting with '-'.
            for (++i; i < argc; ++i)
                options.files.push_back(argv[i]);
        } else if (!arg.empty() && arg[0] != '-') {
            // A bare word is a file. An empty argument or an unknown option reaches usage() below.
            options.files.push_back(arg);
        } else {
            return usage();
        }
    }

    // The sink is installed before either mode starts, so tracing also covers the window.
    if (trace)
        setTraceSink([](const std::string& line) { std::fprintf(stderr, "trace: %s\n", line.c_str()); });

    // The window only takes the files, which may be empty. The numeric and handler options are not
    // used in this mode.
    if (gui) {
        QApplication app(argc, argv);
        ExplorerWindow window(options.files);
        window.show();
        return app.exec();
    }
    // Without a data object the handlers need no selection, so no files are required then.
    if (options.files.empty() && options.withDataObject)
        return usage();
    InprocLoader loader;
    const Registry registry;
    return runExplorer(options, loader, registry, std::cout, std::cerr);
}
