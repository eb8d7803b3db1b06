// Test homes and main-frame helpers for the main program's tests.
#include "AppTestSupport.h"
#include "CMainFrame.h"
#include "CVersionTreeView.h"
#include "CommandActions.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

// Each pass handles events for up to 20 ms and then sleeps 5 ms. done() is asked once more after
// the loop, so a condition met during the last pass still counts.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// The timer has no parent and deletes itself when it stops. With 300 tries at 10 ms, it gives up
// after about three seconds, and the flag then stays false.
std::shared_ptr<bool> whenModal(std::function<bool(QObject*)> act)
{
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, done, act] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool acted = modal && act(modal);
        if (!acted && ++*tries < 300)
            return;
        timer->stop();
        timer->deleteLater();
        *done = acted;
    });
    timer->start(10);
    return done;
}

// The root item is skipped even when its name matches, so a repository named like the root is
// still found.
QTreeWidgetItem* findItem(const CVersionTreeView* tree, const QString& name)
{
    for (QTreeWidgetItem* item : tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive)) {
        if (!tree->isRoot(item))
            return item;
    }
    return nullptr;
}

bool enabled(const CMainFrame& frame, int id)
{
    return frame.commands()->action(id)->isEnabled();
}

// ASSERT_TRUE in a void helper returns from this helper only, so the test itself goes on after a
// disabled command.
void trigger(CMainFrame& frame, int id)
{
    QAction* action = frame.commands()->action(id);
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
}
