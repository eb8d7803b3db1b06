// The dialogs the version commands run, behind a seam so that tests can answer them.
#pragma once
#include <QString>

class QWidget;

class VersionDialogs {
public:
    struct MemoAnswer {
        QString memo;        // the memo as typed, also when the dialog was closed with Esc
        bool watch = true;   // the watch-list box as it was left
    };

    virtual ~VersionDialogs() = default;

    // Runs the memo dialog for a new version. It has no Cancel: however it is closed, the
    // version is added.
    virtual MemoAnswer inputMemo(QWidget* parent);
    // Runs the change-log dialog with the text.
    virtual void showChangeLog(QWidget* parent, const QString& text);
};
