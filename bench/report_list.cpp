// Quillet's version report listing a repository, as a process of its own, so that the report
// benchmark times every run from a fresh start and takes this process's own peak memory:
//   report_list <home> <repository> <versions> none|keep|open|list|paint
// It starts the application, shows an empty report as the program's window does, and then, by
// the last argument: does nothing more (none), reads the repository's index whole and keeps the
// same listing in plain memory, as the peer of the other steps (keep), opens the repository as
// Quillet does, reading its listing (open), also fills the report's rows, sorted (list), and also
// lets the view lay out and paint its first screen (paint). It ends there at once, without tearing
// anything down, as the program goes on running at that point. Exits with 0 when the report, or
// the kept listing, holds every version.
#include "CReportModel.h"
#include "CReportView.h"
#include "CommandHost.h"
#include "Home.h"
#include "QuilletRepository.h"
#include "index_keep.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: report_list <home> <repository> <versions> none|keep|open|list|paint\n");
        return 2;
    }
    const Home home(argv[1]);
    const std::string name = argv[2];
    const int versions = std::atoi(argv[3]);
    const std::string mode = argv[4];
    if (mode != "none" && mode != "keep" && mode != "open" && mode != "list" && mode != "paint")
        return 2;

    QApplication app(argc, argv);
    CReportView report;
    report.resize(900, 600);
    report.show();
    QApplication::processEvents();
    if (mode == "none")
        std::_Exit(0);
    if (mode == "keep")
        std::_Exit(index_keep((home.data() + "/" + name + ".cir").c_str(), INDEX_KEEP_ENTRIES) == versions ? 0 : 1);

    bool ok = false;
    OpenRepository repo = open_as_quillet(home, name, ok);
    if (!ok || static_cast<int>(repo.records.size()) != versions)
        std::_Exit(1);
    if (mode == "open")
        std::_Exit(0);

    CommandHost host;
    host.report = &report;
    host.showAllRecords(repo);
    if (report.reportModel()->rowCount() != versions)
        std::_Exit(1);
    if (mode == "paint")
        QApplication::processEvents();
    std::_Exit(0);
}
