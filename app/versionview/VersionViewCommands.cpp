// The main window's side of the version viewing, memo, search and move commands.
#include "VersionViewCommands.h"

#include "CInputMemo.h"
#include "CReportView.h"
#include "CSearch.h"
#include "DesktopOpener.h"
#include "Prompt.h"
#include "RecordRefresh.h"

#include <QPointer>

namespace {

// Converts with fromStdString, which reads the bytes as UTF-8; every path and message passed to Qt
// here goes through it.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The focused row's version in the open repository, or null: then the command does nothing.
const dbm_entry* focusedVersion(const CommandHost& host)
{
    OpenRepository* repo = host.openRepository();
    // Both a report and an open repository are needed; if either is missing the caller gets null
    // and its command does nothing.
    if (!host.report || !repo)
        return nullptr;
    // An empty optional means no row is focused.
    const std::optional<qint32> id = host.report->focusedRecordId();
    if (!id)
        return nullptr;
    // find can still return null when no record has that id; callers treat that the same as having
    // no focus.
    return repo->find(*id);
}

}  // namespace

// Each dialog slot starts as the matching static runner below, so a default-built object shows the
// real dialogs, and the setters can replace them. m_opener starts empty, which makes viewFile go
// through desktopOpen.
VersionViewCommands::VersionViewCommands(CommandHost host)
    : m_host(std::move(host)), m_keywordDialog(&VersionViewCommands::runSearchDialog),
      m_memoDialog(&VersionViewCommands::runMemoDialog), m_moveDialog(&VersionViewCommands::runMoveDialog)
{
}

bool VersionViewCommands::desktopOpen(QWidget* parent, const std::string& path)
{
    // The opener may end after the window that asked is gone.
    const QPointer<QWidget> owner(parent);
    // The failure callback holds a QPointer and a copy of the path. If the window is destroyed
    // before the opener reports, owner.data() is null and the box gets no parent. The return value
    // is true only when DesktopOpener reports Opened right away.
    return DesktopOpener::open(qs(path), [owner, path](const QString& cause) {
        Prompt::error(owner.data(), qs(VersionViewer::openFailedMessage(path, cause.toStdString())));
    }) == DesktopOpener::Opened;
}

std::optional<QString> VersionViewCommands::runSearchDialog(QWidget* parent)
{
    CSearch dialog(parent);
    // A rejected dialog gives nullopt, which find treats as having no keyword.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.keyword();
}

QString VersionViewCommands::runMemoDialog(QWidget* parent, const QString& initial)
{
    // The dialog has no Cancel: Esc or the close box leave the memo as it was. Its watch-list
    // box means nothing here.
    CInputMemo dialog(parent, initial);
    // The dialog's result code is not checked: the text it holds when it closes is returned either
    // way.
    dialog.exec();
    return dialog.memo();
}

std::optional<MoveTarget> VersionViewCommands::runMoveDialog(QWidget* parent, const CMoveFile::Request& request)
{
    CMoveFile dialog(parent, request);
    // Rejecting gives nullopt, which moveFile reports as NoTarget.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.target();
}

VersionViewCommands::ViewOutcome VersionViewCommands::viewFile()
{
    ViewOutcome outcome;
    const dbm_entry* record = focusedVersion(m_host);
    // With no focused version the status is NoVersion, no box is shown and opened stays false.
    if (!record) {
        outcome.extract.status = VersionViewer::Status::NoVersion;
        return outcome;
    }
    // The dereference is valid because focusedVersion returns non-null only when a repository is
    // open.
    outcome.extract = VersionViewer::extract(*m_host.openRepository(), record->id, m_host.home);
    if (outcome.extract.status != VersionViewer::Status::Ok) {
        const std::string text = VersionViewer::message(outcome.extract);
        // message returns empty for NoVersion, so a record that disappears between focus and
        // extraction fails silently.
        if (!text.empty())
            Prompt::error(m_host.parent, qs(text));
        return outcome;
    }
    // Only the file written just now is handed on, never an older one of the same name.
    if (!m_opener) {
        // desktopOpen shows its own failures, including ones reported later, so no box is shown
        // here.
        outcome.opened = desktopOpen(m_host.parent, outcome.extract.path);
        return outcome;
    }
    // An injected opener returns only a bool, so its failure is shown below without a cause.
    outcome.opened = m_opener(qs(outcome.extract.path));
    if (!outcome.opened)
        Prompt::error(m_host.parent, qs(VersionViewer::openFailedMessage(outcome.extract.path)));
    return outcome;
}

VersionMemo::Status VersionViewCommands::addMemo()
{
    const dbm_entry* record = focusedVersion(m_host);
    if (!record)
        return VersionMemo::Status::NoVersion;
    OpenRepository& repo = *m_host.openRepository();
    const std::string& name = repo.name;
    const int32_t id = record->id;
    // Asked before the dialog, so no memo is typed in vain; the store change asks again.
    if (const auto ready = version_change_check(repo, id, VersionMemo::Status::Locked);
        ready != VersionMemo::Status::Ok) {
        // If the check fails, its status is returned as is and the memo dialog is never opened.
        Prompt::error(m_host.parent, qs(VersionMemo::message(ready, name)));
        return ready;
    }
    // The stored memo is decoded as UTF-8 for the dialog, and toStdString encodes the result as
    // UTF-8 again.
    const QString initial = QString::fromUtf8(repo.memo(id));
    // An empty memo-dialog slot makes the command return NoVersion without changing anything.
    if (!m_memoDialog)
        return VersionMemo::Status::NoVersion;
    const QString memo = m_memoDialog(m_host.parent, initial);

    // Whatever text the dialog returns is stored, even when it equals the initial text.
    const VersionMemo::Result result = VersionMemo::change(repo, id, memo.toStdString());
    // RefetchFailed is handled like Ok: the report is rebuilt from result.listing, the same id is
    // focused again and the memo pane is updated. The status's message is still shown below.
    if (result.status == VersionMemo::Status::Ok || result.status == VersionMemo::Status::RefetchFailed) {
        m_host.showRecords(repo, result.listing);
        if (m_host.report)
            m_host.report->focusRecord(id);
        m_host.memo(QString::fromUtf8(result.memo.c_str()));
    }
    const std::string text = VersionMemo::message(result.status, name);
    if (!text.empty())
        Prompt::error(m_host.parent, qs(text));
    return result.status;
}

MemoFinder::Outcome VersionViewCommands::find(RepositoryKind kind, bool next)
{
    // A static empty vector lets `records` be a reference in both cases; with no repository the
    // search runs over zero records.
    static const std::vector<dbm_entry> none;
    const OpenRepository* repo = m_host.openRepository();
    const std::vector<dbm_entry>& records = repo ? repo->records : none;
    // The scan checks repo on each call, so it visits nothing when no repository is open.
    const MemoFinder::MemoScan memos = [repo](size_t first,
                                              const std::function<bool(size_t, std::string_view)>& visit) {
        if (repo)
            repo->eachMemo(first, visit);
    };
    // The asker captures by reference, so it is valid only while this call is running.
    MemoFinder::KeywordAsker ask = [&]() -> std::optional<std::string> {
        // A missing keyword dialog behaves like a cancelled one.
        if (!m_keywordDialog)
            return std::nullopt;
        std::optional<QString> keyword = m_keywordDialog(m_host.parent);
        if (!keyword)
            return std::nullopt;
        return keyword->toStdString();
    };
    // Each kind keeps its own find state, so Find Next on one kind continues from that kind's last
    // position and is not affected by the other kind.
    MemoFinder::Outcome outcome = MemoFinder::run(m_findStates.of(kind), records, memos, next, ask);
    // A negative index means no match, and the focus stays where it was.
    if (outcome.index >= 0 && m_host.report)
        m_host.report->focusRecord(outcome.id);
    return outcome;
}

VersionMover::Status VersionViewCommands::moveFile(const std::vector<MoveDataBase>& dataBases)
{
    const dbm_entry* record = focusedVersion(m_host);
    if (!record)
        return VersionMover::Status::NoVersion;
    OpenRepository& repo = *m_host.openRepository();
    const int32_t id = record->id;
    // Asked before the dialog; the move asks again.
    if (const auto ready = version_change_check(repo, id, VersionMover::Status::SourceLocked);
        ready != VersionMover::Status::Ok) {
        Prompt::error(m_host.parent, qs(VersionMover::message(ready, repo.name)));
        return ready;
    }

    // The request holds the source's repository, kind, version name, database and store base, plus
    // the caller's database list, for the dialog to show.
    CMoveFile::Request request;
    request.srcRepository = repo.name;
    request.srcKind = repo.kind;
    request.versionName = record->fname;
    request.srcDataBase = repo.dbName;
    request.srcBase = repo.store->base();
    request.dataBases = dataBases;
    // A missing move-dialog slot counts as a cancel.
    const std::optional<MoveTarget> target = m_moveDialog ? m_moveDialog(m_host.parent, request) : std::nullopt;
    if (!target)
        return VersionMover::Status::NoTarget;

    const VersionMover::Result result =
        VersionMover::move(repo, id, *target, m_host.home.confFile("globalid"));
    // The refresh depends on result.moved, not on the status. A move that happened but reports a
    // later problem still redraws all records, resets the current-file status field and clears the
    // memo pane.
    if (result.moved) {
        m_host.showAllRecords(repo);
        m_host.status(StatusField::CurrentFile);
        m_host.memo(QString());
    }
    const std::string text = VersionMover::message(
        result, result.status == VersionMover::Status::SourceLocked ? repo.name : target->repository);
    if (!text.empty())
        Prompt::error(m_host.parent, qs(text));
    return result.status;
}
