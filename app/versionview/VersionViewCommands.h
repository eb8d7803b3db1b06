// View File, Add Memo, Find, Find Next and Move as the main window runs them: dialogs, boxes and report upkeep.
#pragma once
#include "CMoveFile.h"
#include "CommandHost.h"
#include "FindState.h"
#include "Home.h"
#include "MemoFinder.h"
#include "OpenRepository.h"
#include "VersionMemo.h"
#include "VersionMover.h"
#include "VersionViewer.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

class VersionViewCommands {
public:
    // Opens a file with the desktop's default application; false when that failed. Without one
    // the file goes to DesktopOpener (so DesktopOpener::install reaches it too), whose failure,
    // at once or when the opener ends, is shown with its cause.
    using FileOpener = std::function<bool(const QString& path)>;
    // The keyword dialog: nullopt when cancelled.
    using KeywordDialog = std::function<std::optional<QString>(QWidget* parent)>;
    // The memo dialog: the text it was left with (its initial text when closed with Esc).
    using MemoDialog = std::function<QString(QWidget* parent, const QString& initial)>;
    // The move dialog: the confirmed target, nullopt when cancelled.
    using MoveDialog = std::function<std::optional<MoveTarget>(QWidget* parent, const CMoveFile::Request& request)>;

    struct ViewOutcome {
        VersionViewer::Result extract;
        bool opened = false;   // the opener was called with the fresh file and reported success
    };

    // The commands on the open repository of `host`, with the desktop's opener, CSearch, CInputMemo and CMoveFile.
    explicit VersionViewCommands(CommandHost host);

    void setOpener(FileOpener opener) { m_opener = std::move(opener); }
    void setKeywordDialog(KeywordDialog dialog) { m_keywordDialog = std::move(dialog); }
    void setMemoDialog(MemoDialog dialog) { m_memoDialog = std::move(dialog); }
    void setMoveDialog(MoveDialog dialog) { m_moveDialog = std::move(dialog); }

    // Hands the file to DesktopOpener; a failure is shown over `parent` whenever it is known.
    static bool desktopOpen(QWidget* parent, const std::string& path);
    static std::optional<QString> runSearchDialog(QWidget* parent);
    static QString runMemoDialog(QWidget* parent, const QString& initial);
    static std::optional<MoveTarget> runMoveDialog(QWidget* parent, const CMoveFile::Request& request);

    // The find state of both kinds; a load of a repository clears its kind's state.
    FindStates& findStates() { return m_findStates; }
    const FindStates& findStates() const { return m_findStates; }

    // Each works on the version of the report's focused row; without one it does nothing.
    // A failure shows an "ERROR!" box and leaves the report, the records and the files as they were.
    ViewOutcome viewFile();
    VersionMemo::Status addMemo();
    // Find (next false) and Find Next (next true) in the find state of `kind`; a match becomes
    // the report's focused row.
    MemoFinder::Outcome find(RepositoryKind kind, bool next);
    // `dataBases` is the program's database list with the shown state of each group.
    VersionMover::Status moveFile(const std::vector<MoveDataBase>& dataBases);

private:
    CommandHost m_host;
    FileOpener m_opener;
    KeywordDialog m_keywordDialog;
    MemoDialog m_memoDialog;
    MoveDialog m_moveDialog;
    FindStates m_findStates;
};
