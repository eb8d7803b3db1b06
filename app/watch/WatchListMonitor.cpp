// The watch-list monitor: runs the pass, shows the notice and starts the check-in program on a click.
#include "WatchListMonitor.h"

#include "CModifiedPopup.h"
#include "Launcher.h"
#include "debug_print.h"

#include <QFile>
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
        showModifiedPopup(*result.notice);
    return result;
}

CModifiedPopup* WatchListMonitor::showModifiedPopup(const std::string& path)
{
    // A name that is not UTF-8 does not come back whole from its decoded text, so the click
    // starts the check-in with the bytes the notice was made for.
    auto* popup = new CModifiedPopup(QFile::decodeName(QByteArray::fromStdString(path)), m_owner);
    connect(popup, &CModifiedPopup::textClicked, this, [this, path] { onPopupNotify(path); });
    popup->popup(m_showMs);
    m_lastPopup = popup;
    return popup;
}

int WatchListMonitor::onPopupNotify(const std::string& path)
{
    // The notice stays up after the click; each further click starts another check-in.
    const int rc = StartStowlet(m_home.root(), path);
    if (rc != 0)
        debug_print("cannot start the check-in program for %s: %d\n", path.c_str(), rc);
    return rc;
}
