// Keeping the version report and the file count in step with the open repository's listing.
#include "CommandHost.h"

#include "CReportView.h"

void CommandHost::showRecords(const OpenRepository& repo, const RecordsChange& change) const
{
    if (report) {
        if (change.replaced || change.firstNew > repo.records.size())
            report->setEntries(repo.records);
        else
            report->appendEntries(repo.records.data() + change.firstNew, repo.records.data() + repo.records.size());
    }
    status(StatusField::FilesCount, QString::number(repo.records.size()));
}

void CommandHost::showAllRecords(const OpenRepository& repo) const
{
    if (report)
        report->setEntries(repo.records);
    status(StatusField::FilesCount, QString::number(repo.records.size()));
}
