// The watch-list monitor: runs the pass, shows the notice and starts the check-in program on a click.
#include "WatchListMonitor.h"

#include "CModifiedPopup.h"
#include "Launcher.h"
#include "debug_print.h"

#include <QWidget>

WatchListMonitor::WatchListMonitor(const Home& home, QWidget* owner)
    : QObject(owner), m_home(home), m_owner(owner), m_showMs(CModifiedPopup::ShowMs)
{
    setObjectName(QStringLiteral("WatchListMonitor"));
}

WatchPassResult WatchListMonitor::runPass()
{
    const WatchPassResult result = run_watch_list_pass(m_home, m_cursor);
    m_cursor = result.cursor;
    if (result.notice)
        showModifiedPopup(QString::fromStdString(*result.notice));
    return result;
}

CModifiedPopup* WatchListMonitor::showModifiedPopup(const QString& path)
{
    auto* popup = new CModifiedPopup(path, m_owner);
    connect(popup, &CModifiedPopup::textClicked, this, [this](const QString& clicked) { onPopupNotify(clicked); });
    popup->popup(m_showMs);
    m_lastPopup = popup;
    return popup;
}

int WatchListMonitor::onPopupNotify(const QString& path)
{
    // The notice stays up after the click; each further click starts another check-in.
    const int rc = StartStowlet(m_home.root(), path.toStdString());
    if (rc != 0)
        debug_print("cannot start the check-in program for %s: %d\n", path.toLocal8Bit().constData(), rc);
    return rc;
}
