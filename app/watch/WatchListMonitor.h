// The main program's watch on watch.list: a pass per timer tick, a notice per modified document, Stowlet per click.
#pragma once
#include "CModifiedPopup.h"
#include "Home.h"
#include "WatchListPass.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>

class QWidget;

class WatchListMonitor : public QObject {
    Q_OBJECT
public:
    // `owner` (the main window) owns the monitor and, in the end, every notice still shown.
    WatchListMonitor(const Home& home, QWidget* owner);

    int32_t cursor() const { return m_cursor; }
    // The notice shown by the last pass, while it is still on the screen.
    CModifiedPopup* lastPopup() const { return m_lastPopup; }
    // How long a notice stays fully shown; tests shorten it.
    void setShowMs(int ms) { m_showMs = ms; }

public slots:
    // One pass of the check; shows a notice when it finds a modified document.
    WatchPassResult runPass();

public:
    // Shows the notice for `path`, the bytes of the name as watch.list holds them; the notice shows
    // the name decoded, and a click hands the check-in program these very bytes. The notice lives
    // on its own until it closes.
    CModifiedPopup* showModifiedPopup(const std::string& path);
    // A click on a notice's text: starts the check-in program for its path, not waited for.
    // 0, or the errno of the failed start (an unset home starts nothing).
    int onPopupNotify(const std::string& path);

private:
    Home m_home;
    QWidget* m_owner;
    int32_t m_cursor = 0;   // carried from one pass to the next
    int m_showMs;
    QPointer<CModifiedPopup> m_lastPopup;
};
