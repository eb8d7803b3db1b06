// Opening and closing the main window's repository and the views that show it.
#include "CurrentRepository.h"

#include "CMemoView.h"
#include "CMyTabCtrl.h"
#include "CReportView.h"
#include "CVersionTreeView.h"
#include "LoadedRepository.h"
#include "Prompt.h"
#include "RecordRefresh.h"
#include "RepositoryName.h"
#include "RevisionCounter.h"
#include "debug_print.h"

CurrentRepository::CurrentRepository(CommandHost host) : m_host(std::move(host))
{
    // The report holds no memos: the focused version's memo is read from the open store.
    if (m_host.report)
        m_host.report->setMemoSource([this](qint32 id) { return QString::fromUtf8(m_open.memo(id)); });
}

CurrentRepository::~CurrentRepository()
{
    if (m_host.report)
        m_host.report->setMemoSource({});
    close();
}

bool CurrentRepository::is(const std::string& dbFolder, RepositoryKind kind, const std::string& name) const
{
    return m_open.store && m_open.dbFolder == dbFolder && m_open.kind == kind && m_open.name == name;
}

void CurrentRepository::showItem(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item)
{
    if (!item || tree->isRoot(item)) {
        clear();
        return;
    }
    load(page, tree, item);
}

bool CurrentRepository::load(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item)
{
    close();
    resetViews();
    // Searches of this kind start afresh in the repository loaded now.
    if (m_findStates)
        m_findStates->clear(tree->kind());
    const std::string name = CVersionTreeView::nameOf(item);
    const std::string globalId = m_host.home.confFile("globalid");
    LoadedRepository loaded = load_repository(page->databasePath(), tree->kind(), name, globalId);
    if (loaded.status != LoadedRepository::Status::Ok) {
        debug_print("cannot open repository %s: %d\n", name.c_str(), loaded.error);
        m_host.statesChanged();
        Prompt::error(m_host.parent, QString::fromStdString(load_repository_error_text(name)));
        return false;
    }
    if (loaded.unnumbered != 0)
        debug_print("%d versions of %s left without a revision number: %d\n", loaded.unnumbered, name.c_str(),
                    loaded.numberingError);
    int32_t next = 0;
    if (ReadGlobalId(globalId, next) == 0 && m_host.revisionCounterChanged)
        m_host.revisionCounterChanged(next);

    m_open.dbIndex = page->databaseIndex();
    m_open.dbName = page->databaseName().toStdString();
    m_open.dbFolder = page->databasePath();
    m_open.kind = tree->kind();
    m_open.name = name;
    m_open.store = std::move(loaded.store);
    m_open.records = std::move(loaded.records);

    m_host.status(StatusField::Repository, repository_display_name(name));
    m_host.showAllRecords(m_open);
    tree->setOpenItem(item);
    m_openTree = tree;
    m_host.statesChanged();
    // The versions of a store that cannot be changed are shown, and so is the reason, with the
    // number of versions that could not be read and are not shown.
    if (const std::string reason = store_refusal_text(loaded.writeStatus, m_open.records.size(), loaded.unreadable);
        !reason.empty())
        Prompt::error(m_host.parent, QString::fromStdString(reason));
    return true;
}

void CurrentRepository::close()
{
    if (m_openTree) {
        m_openTree->setOpenItem(nullptr);
        m_openTree = nullptr;
    }
    // The store of the repository left is closed here, whether a new one opens or not.
    m_open = OpenRepository{};
}

void CurrentRepository::resetViews()
{
    m_host.memo(QString());
    m_host.report->clearRows();
    for (int i = 0; i < StatusFieldCount; ++i)
        m_host.status(static_cast<StatusField>(i));
}

void CurrentRepository::clear()
{
    close();
    resetViews();
    if (m_findStates)
        m_findStates->clearAll();
    m_host.statesChanged();
}

void CurrentRepository::baselineVersionDeleted(const std::string& dbFolder, const std::string& baseline)
{
    if (!is(dbFolder, RepositoryKind::Baseline, baseline))
        return;
    const int rc = refetch_records(m_open);
    if (rc != DBM_OK)
        debug_print("cannot fetch the records of %s: %d\n", m_open.name.c_str(), rc);
    m_host.showAllRecords(m_open);
    m_host.memo(QString());
    m_host.status(StatusField::CurrentFile);
    m_host.statesChanged();
}
