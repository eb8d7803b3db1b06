// What a command class needs of the main window: where to ask, what is open, what to update.
#pragma once
#include "Home.h"
#include "OpenRepository.h"
#include "RecordRefresh.h"
#include "StatusText.h"

#include <QString>
#include <cstdint>
#include <functional>

class CReportView;
class QWidget;

// The frame fills one and hands a copy to each command class; every callback may be empty.
struct CommandHost {
    QWidget* parent = nullptr;                          // owner of the dialogs and boxes
    Home home;
    std::function<OpenRepository*()> repository;        // the open repository, or null
    CReportView* report = nullptr;                      // the version report
    // A status pane's value; the caption is the status bar's own (see status_text()).
    std::function<void(StatusField field, const QString& value)> setStatus;
    std::function<void(const QString& memo)> setMemo;   // the memo view
    std::function<void(int32_t next)> revisionCounterChanged;
    std::function<void()> commandStatesChanged;         // the state the enable rules read changed

    OpenRepository* openRepository() const { return repository ? repository() : nullptr; }
    void status(StatusField field, const QString& value = QString()) const
    {
        if (setStatus)
            setStatus(field, value);
    }
    void memo(const QString& text) const
    {
        if (setMemo)
            setMemo(text);
    }
    void statesChanged() const
    {
        if (commandStatesChanged)
            commandStatesChanged();
    }
    // The report shows `repo`'s listing after `change`: only the rows of added versions are
    // added, unless the listing was replaced; the "Files Count:" pane follows.
    void showRecords(const OpenRepository& repo, const RecordsChange& change) const;
    // The report shows `repo`'s whole listing afresh, with its count.
    void showAllRecords(const OpenRepository& repo) const;
};
