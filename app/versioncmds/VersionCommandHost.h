// What the version commands need from the main window: where to ask, what is open, what to update.
#pragma once
#include "Home.h"
#include "OpenRepository.h"

#include <QString>
#include <cstdint>
#include <functional>

class CReportView;
class QWidget;

struct VersionCommandHost {
    QWidget* parent = nullptr;                          // owner of the dialogs and boxes
    Home home;
    std::function<OpenRepository*()> repository;        // the open repository, or null
    CReportView* report = nullptr;                      // the version report
    std::function<void(int pane, const QString& text)> setStatusText;
    std::function<void(const QString& memo)> setMemo;   // the memo view
    std::function<void(int32_t next)> revisionCounterChanged;   // optional
};
