// The version commands' flows: file dialogs, questions, messages and the report after a change.
#include "VersionCommands.h"

#include "CReportView.h"
#include "FileDialogs.h"
#include "Prompt.h"
#include "RecordRefresh.h"
#include "VersionActions.h"
#include "VersionCheckIn.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

const QString kFilter = QStringLiteral("All files (*)");
// The dialogs that remember their folders: choosing files to check in, and saving a version.
const QString kCheckInDialog = QStringLiteral("checkIn");
const QString kSaveVersionDialog = QStringLiteral("saveVersion");

// QFile::encodeName gives the local file-system bytes of a path, and fromPath reverses it, so
// stored names and paths go through the same encoding both ways.
std::string toPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString fromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// lstat succeeds for the link itself, so a dangling symbolic link counts as an existing file and
// still triggers the replace question.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// With no `dialogs` given, the base VersionDialogs runs the real dialogs.
VersionCommands::VersionCommands(CommandHost host, std::unique_ptr<VersionDialogs> dialogs)
    : m_host(std::move(host)), m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<VersionDialogs>())
{
}

VersionCommands::~VersionCommands() = default;

// No open repository returns null without a box; a refusal is shown in the single form with an
// empty path.
OpenRepository* VersionCommands::repositoryForAdding() const
{
    OpenRepository* repo = m_host.openRepository();
    if (!repo)
        return nullptr;
    if (const AddStatus status = VersionCheckIn::checkRepository(*repo); status != AddStatus::Ok) {
        error(VersionCheckIn::message(status, {}, false, repo->name));
        return nullptr;
    }
    return repo;
}

// An empty result stops the caller silently except when the store is not open, which is said in a
// box; an id the records no longer hold also gives an empty result.
VersionCommands::FocusedVersion VersionCommands::focusedVersion() const
{
    OpenRepository* repo = m_host.openRepository();
    if (!repo)
        return {};
    if (const VersionStatus open = VersionActions::checkOpen(*repo); open != VersionStatus::Ok) {
        error(VersionActions::message(open, {}, repo->name));
        return {};
    }
    if (!m_host.report)
        return {};
    const std::optional<qint32> id = m_host.report->focusedRecordId();
    const dbm_entry* record = id ? repo->find(*id) : nullptr;
    return record ? FocusedVersion{repo, record} : FocusedVersion{};
}

void VersionCommands::showRecords(const OpenRepository& repository, const RecordsChange& change,
                                  std::optional<int32_t> focus)
{
    m_host.showRecords(repository, change);
    // Focus is restored only when every row was replaced; appended rows leave the existing focus
    // as it is.
    if (change.replaced && focus && m_host.report)
        m_host.report->focusRecord(*focus);
}

void VersionCommands::error(const std::string& text) const
{
    // An empty text shows nothing, so callers pass message() and warning() results without testing
    // them.
    if (!text.empty())
        Prompt::error(m_host.parent, QString::fromStdString(text));
}

void VersionCommands::noteCounter(const AddResult& result) const
{
    // The host hears of the counter only when it was actually written; an unwritten counter keeps
    // its old value.
    if (result.ok() && !result.counterNotWritten && m_host.revisionCounterChanged)
        m_host.revisionCounterChanged(result.nextRevision);
}

void VersionCommands::addFile()
{
    OpenRepository* repo = repositoryForAdding();
    if (!repo)
        return;
    const QString chosen = FileDialogs::openFile(m_host.parent, kCheckInDialog, QStringLiteral("Open"), kFilter);
    if (chosen.isEmpty())
        return;

    VersionCheckIn checkIn(m_host.home, *repo);
    const AddStatus prepared = checkIn.prepare(toPath(chosen));
    if (prepared != AddStatus::Ok) {
        error(VersionCheckIn::message(prepared, checkIn.path(), false, repo->name));
        return;
    }
    const VersionDialogs::MemoAnswer answer = m_dialogs->inputMemo(m_host.parent);

    // The focus is read before commit because the fetch after it may replace every row of the
    // report.
    const std::optional<qint32> focus = m_host.report ? m_host.report->focusedRecordId() : std::nullopt;
    // commit() cuts the memo to MAX_MEMO_BYTES.
    const AddResult result = checkIn.commit(answer.memo.toStdString(), answer.watch);
    if (!result.ok()) {
        error(VersionCheckIn::message(result, checkIn.path(), false, repo->name));
        return;
    }
    noteCounter(result);
    showRecords(*repo, result.listing, focus);
    // Warnings follow the report update, so the new version is already shown when the box appears.
    error(VersionCheckIn::warning(result));
}

void VersionCommands::addMultipleFile()
{
    OpenRepository* repo = repositoryForAdding();
    if (!repo)
        return;
    const QStringList chosen =
        FileDialogs::openFiles(m_host.parent, kCheckInDialog, QStringLiteral("Open"), kFilter);

    const std::optional<qint32> focus = m_host.report ? m_host.report->focusedRecordId() : std::nullopt;
    std::vector<dbm_entry> added;
    std::set<std::string> warnings;
    // Every file is checked first and the ones that pass go in together, so the store is synced
    // once for the whole selection rather than once per file.
    std::vector<std::unique_ptr<VersionCheckIn>> prepared;
    for (const QString& path : chosen) {
        auto checkIn = std::make_unique<VersionCheckIn>(m_host.home, *repo);
        const AddStatus status = checkIn->prepare(toPath(path));
        if (status != AddStatus::Ok) {
            error(VersionCheckIn::message(status, checkIn->path(), true, repo->name));
            // A refusal of the repository itself holds for every file that follows.
            if (status == AddStatus::StoreNotOpen || status == AddStatus::BaselineLocked ||
                status == AddStatus::NoRepository || status == AddStatus::StoreDamaged ||
                status == AddStatus::StoreReadOnly)
                break;
            continue;
        }
        prepared.push_back(std::move(checkIn));
    }
    std::vector<VersionCheckIn*> batch;
    for (const auto& checkIn : prepared)
        batch.push_back(checkIn.get());
    // batch is built in the order of prepared, so results[i] belongs to batch[i].
    const std::vector<AddResult> results = VersionCheckIn::commitAll(batch);
    std::set<std::string> failures;
    for (size_t i = 0; i < results.size(); ++i) {
        const AddResult& result = results[i];
        if (!result.ok()) {
            const std::string text = VersionCheckIn::message(result, batch[i]->path(), true, repo->name);
            // A refusal of the whole batch is told once, not once per file; a file's own
            // failure names its path and so is told for each.
            if (failures.insert(text).second)
                error(text);
            continue;
        }
        noteCounter(result);
        added.push_back(dbm_entry_of(result.record));
        const std::string warning = VersionCheckIn::warning(result);
        if (!warning.empty())
            warnings.insert(warning);
    }

    // Fetched once for the whole selection, also when it was cancelled: only what was appended.
    RecordsChange change = refetch_appended_records(*repo);
    if (!change.ok()) {
        // When the fetch fails, the appended versions are added to the records locally so they
        // still appear in the report.
        repo->records.insert(repo->records.end(), added.begin(), added.end());
        warnings.insert("The repository cannot be read again!");
    }
    showRecords(*repo, change, focus);
    // std::set shows each distinct warning once, in sorted order rather than the order the files
    // were added.
    for (const std::string& warning : warnings)
        error(warning);
}

void VersionCommands::deleteFile()
{
    const auto [repo, record] = focusedVersion();
    if (!record)
        return;
    // The id and name are copied because record points into the records, which deleteVersion
    // fetches again.
    const int32_t id = record->id;
    const std::string fileName = record->fname;
    // Writability and the lock are checked before the question so that no question is asked when
    // the delete cannot happen; deleteVersion checks the lock once more.
    if (const VersionStatus writable = VersionActions::checkWritable(*repo); writable != VersionStatus::Ok) {
        error(VersionActions::message(writable, {}, repo->name));
        return;
    }
    if (is_locked_baseline(*repo)) {
        error(VersionActions::message(VersionStatus::BaselineLocked, {}, repo->name));
        return;
    }
    const QString question = QString::fromStdString(VersionActions::deleteQuestion(fileName, repo->name));
    if (Prompt::current().message(m_host.parent, QStringLiteral("WARNING!"), question, Prompt::Icon::Question,
                                  Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
        return;

    const VersionStatus status = VersionActions::deleteVersion(*repo, id);
    // RecordsUnreadable means the version is gone, so the report is still renewed and the text
    // shown afterwards.
    if (status != VersionStatus::Ok && status != VersionStatus::RecordsUnreadable) {
        error(VersionActions::message(status, {}, repo->name));
        return;
    }
    m_host.showAllRecords(*repo);
    m_host.status(StatusField::CurrentFile);
    // The memo view is cleared since the focused version no longer exists.
    m_host.memo(QString());
    // Ok gives empty text and so no box; only RecordsUnreadable shows something here.
    error(VersionActions::message(status, {}, repo->name));
}

bool VersionCommands::saveVersion(const OpenRepository& repository, const dbm_entry& record)
{
    const std::string storedName = record.fname;
    // Declining to replace an existing file opens the save dialog again rather than leaving the
    // command.
    for (;;) {
        const QString chosen = FileDialogs::saveFile(m_host.parent, kSaveVersionDialog, QStringLiteral("Save As"),
                                                     fromPath(storedName), kFilter);
        if (chosen.isEmpty())
            return false;
        const std::string picked = toPath(chosen);
        // For example, stored name "notes.txt" and chosen "/tmp/out" give "/tmp/out.txt", a name
        // the dialog never asked about.
        const std::string target = VersionActions::checkoutPath(picked, storedName);
        // The save dialog asked about the name it showed; a name that gained an extension is
        // a different file, so replacing it is asked about here.
        if (target != picked && exists(target)) {
            const QString question = fromPath(target) + QStringLiteral(" already exists.\nDo you want to replace it?");
            if (Prompt::current().message(m_host.parent, QStringLiteral("Confirm Save As"), question,
                                          Prompt::Icon::Warning, Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
                continue;
        }
        const VersionStatus status = VersionActions::writeVersion(repository, record, target);
        error(VersionActions::message(status, target, repository.name));
        // true after any write attempt, failed or not, so Get Latest Version offers no older
        // version once a file was chosen.
        return true;
    }
}

void VersionCommands::checkOut()
{
    const auto [repo, record] = focusedVersion();
    if (!record)
        return;
    const dbm_entry version = *record;
    saveVersion(*repo, version);
}

void VersionCommands::getLatestVersion()
{
    const auto [repo, record] = focusedVersion();
    if (!record)
        return;
    // Newest first; a cancelled dialog offers the next older version of the same name.
    for (const dbm_entry& version : VersionActions::versionsNewestFirst(repo->records, record->fname)) {
        if (saveVersion(*repo, version))
            return;
    }
}

void VersionCommands::viewChangeLog()
{
    const auto [repo, record] = focusedVersion();
    if (!record)
        return;
    const std::string text = VersionActions::changeLogText(*repo, record->fname);
    m_dialogs->showChangeLog(m_host.parent, QString::fromStdString(text));
}
