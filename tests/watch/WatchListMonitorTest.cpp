// The "modified" notice: its place, look and timing, dragging, and a click starting the check-in program.
#include "CModifiedPopup.h"
#include "WatchListMonitor.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A home whose bin/Stowlet records each run's arguments as one line, separated by tabs.
class WatchListMonitorTest : public ::testing::Test {
protected:
    // Each test starts from an empty temporary home, so the bin and conf folders must be created
    // here before anything is written into them.
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(home.file("bin").c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(home.file("conf").c_str(), 0777), 0);
        const std::string script = "#!/bin/sh\n"
                                   "out='" + runs() + "'\n"
                                   "line=''\n"
                                   "for a in \"$@\"; do line=\"$line$a\t\"; done\n"
                                   "printf '%s\\n' \"$line\" >> \"$out\"\n";
        const std::string program = home.file("bin/Stowlet");
        ASSERT_TRUE(writeFileBytes(program, script));
        // The script is made executable, otherwise starting the check-in program would fail and no
        // run would be recorded.
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }

    std::string runs() const { return home.file("stowlet.runs"); }
    // A document in the home that changed after it was listed, as the only line of the list.
    std::string listModifiedDocument(const std::string& name)
    {
        const std::string doc = home.file(name);
        EXPECT_TRUE(writeFileBytes(doc, "v2"));
        // A modification time of 5000 is later than the 4000 stored in the list line, so a pass
        // takes the document as modified.
        struct timespec t[2] = {{5000, 0}, {5000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, doc.c_str(), t, 0), 0);
        EXPECT_TRUE(writeFileBytes(home.file("conf/watch.list"), doc + "|4000\r\n"));
        return doc;
    }
    // Each run appends exactly one newline-terminated line, so counting newlines counts runs; when
    // no run has happened yet the count is 0.
    int runCount() const
    {
        const std::string text = readFileBytes(runs());
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    bool waitForRuns(int n, int ms = 5000)
    {
        // qWaitFor keeps processing events while it polls, which a program started in the
        // background needs; it returns false once the given number of milliseconds passes.
        return QTest::qWaitFor([&] { return runCount() >= n; }, ms);
    }

    TempDir home;
    QWidget owner;   // the main window, never shown: hidden in the tray
};

void click(QWidget* w, const QPoint& at)
{
    // The point is in the popup's own coordinates, not the screen's.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

TEST_F(WatchListMonitorTest, ANoticeShowsAtTheLowerRightWhileTheOwnerIsHidden)
{
    WatchListMonitor monitor(Home(home.path()), &owner);
    CModifiedPopup* popup = monitor.showModifiedPopup("/docs/plan.doc");
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(owner.isVisible());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->isWindow());
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(popup->path(), QStringLiteral("/docs/plan.doc"));
    EXPECT_EQ(popup->caption(),
              QStringLiteral("\n/docs/plan.doc\n has been modified, click me to check it into Quillet"));

    const QRect text = popup->textRect();
    // For a text 300 wide the close mark spans x 302 to 318 at y 10, and the window is 320 wide,
    // so the mark stays inside the window's right margin.
    EXPECT_EQ(text.topLeft(), QPoint(8, 12));
    EXPECT_EQ(popup->closeRect(), QRect(text.width() + 2, 10, 16, 16));
    EXPECT_EQ(popup->size(), QSize(text.width() + 20, text.height() + 20));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame, not just the client area, is placed flush with the bottom-right corner of the
    // primary screen's available area.
    EXPECT_EQ(popup->frameGeometry().bottomRight(), area.bottomRight());

    // The notice fades in until its opacity reaches 200/255, about 0.784.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(popup->windowOpacity() - 200.0 / 255.0) < 0.01; }, 3000));
}

TEST_F(WatchListMonitorTest, ANoticeFadesOutAndDeletesItself)
{
    WatchListMonitor monitor(Home(home.path()), &owner);
    // A 100 ms display time lets the fade-out and self-deletion finish within the 4 s wait; the
    // QPointer becomes null once the popup is deleted.
    monitor.setShowMs(100);
    QPointer<CModifiedPopup> popup = monitor.showModifiedPopup("/docs/a.doc");
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, 4000));
    EXPECT_EQ(runCount(), 0);

    // The main window going away takes any notice still shown with it.
    auto* mainWindow = new QWidget;
    // Parenting the popup to mainWindow makes Qt delete it together with its parent.
    popup = new CModifiedPopup(QStringLiteral("/b"), mainWindow);
    popup->popup();
    delete mainWindow;
    EXPECT_TRUE(popup.isNull());
}

TEST_F(WatchListMonitorTest, EachClickOnTheTextStartsTheCheckInProgram)
{
    WatchListMonitor monitor(Home(home.path()), &owner);
    // The space and quotes check that the path reaches the program as one argument, unsplit and
    // unchanged.
    const std::string path = "/docs/my plan \"v2\".doc";
    CModifiedPopup* popup = monitor.showModifiedPopup(path);
    click(popup, popup->textRect().center());
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(readFileBytes(runs()), "-f\t" + path + "\t\n");

    // The notice stays up; a second click starts a second check-in.
    ASSERT_TRUE(popup->isVisible());
    click(popup, popup->textRect().center());
    ASSERT_TRUE(waitForRuns(2));
}

TEST_F(WatchListMonitorTest, TheCloseMarkClosesAndStartsNothing)
{
    WatchListMonitor monitor(Home(home.path()), &owner);
    QPointer<CModifiedPopup> popup = monitor.showModifiedPopup("/docs/a.doc");
    click(popup, popup->closeRect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, 2000));
    // The pause gives any program started by mistake time to write its line.
    QTest::qWait(300);
    EXPECT_EQ(runCount(), 0);
    EXPECT_FALSE(fileExists(runs()));
}

TEST_F(WatchListMonitorTest, TheMarginDragsTheWindowAndTheTextDoesNot)
{
    WatchListMonitor monitor(Home(home.path()), &owner);
    CModifiedPopup* popup = monitor.showModifiedPopup("/docs/a.doc");
    const QPoint start = popup->pos();
    // Events are sent directly so the move carries a held left button, which a press-move-release
    // sequence needs for dragging.
    auto drag = [&](const QPoint& at, const QPoint& by) {
        const QPoint global = popup->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &press);
        QMouseEvent move(QEvent::MouseMove, at + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, at + by, global + by, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(popup, &release);
    };
    // Three pixels in from the bottom-right corner lies outside the text, whose right and bottom
    // margins are 12 and 8 pixels.
    drag(QPoint(popup->width() - 3, popup->height() - 3), QPoint(-40, -30));
    EXPECT_EQ(popup->pos(), start + QPoint(-40, -30));
    const QPoint moved = popup->pos();
    // Moving down by the popup's full height releases the button outside the window, away from the
    // text.
    drag(popup->textRect().center(), QPoint(0, popup->height()));
    EXPECT_EQ(popup->pos(), moved);
    QTest::qWait(200);
    EXPECT_EQ(runCount(), 0);   // a press on the text that left it is not a click
}

TEST_F(WatchListMonitorTest, APassShowsTheModifiedDocumentAndTheCursorMoves)
{
    const std::string doc = listModifiedDocument("doc.txt");

    WatchListMonitor monitor(Home(home.path()), &owner);
    // The pass reads conf/watch.list in the home given to the monitor.
    const WatchPassResult r = monitor.runPass();
    ASSERT_TRUE(r.notice);
    EXPECT_EQ(monitor.cursor(), 1);
    ASSERT_NE(monitor.lastPopup(), nullptr);
    EXPECT_EQ(monitor.lastPopup()->path().toStdString(), doc);

    monitor.runPass();   // the cursor has passed the only line: the end resets it
    EXPECT_EQ(monitor.cursor(), 0);
}

TEST_F(WatchListMonitorTest, ANameThatIsNotUtf8ReachesTheCheckInProgramByteForByte)
{
    // "café.txt" in Latin-1: no text encodes back to these bytes.
    const std::string doc = listModifiedDocument("caf\xe9.txt");

    WatchListMonitor monitor(Home(home.path()), &owner);
    ASSERT_TRUE(monitor.runPass().notice);
    CModifiedPopup* popup = monitor.lastPopup();
    ASSERT_NE(popup, nullptr);
    // The shown path is decoded with the local file-name encoding, while the click must still hand
    // the program the original bytes.
    EXPECT_EQ(popup->path(), QFile::decodeName(QByteArray::fromStdString(doc)));
    click(popup, popup->textRect().center());
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(readFileBytes(runs()), "-f\t" + doc + "\t\n");
}

TEST_F(WatchListMonitorTest, NothingStartsWithoutAHome)
{
    // A default Home has no path, so neither a pass nor a click can start anything.
    WatchListMonitor monitor{Home(), &owner};
    EXPECT_FALSE(monitor.runPass().notice);
    // A non-zero return means the check-in program was not started.
    EXPECT_NE(monitor.onPopupNotify("/docs/a.doc"), 0);
    QTest::qWait(200);
    EXPECT_EQ(runCount(), 0);
}

TEST_F(WatchListMonitorTest, ALongPathWrapsInsideTheScreen)
{
    WatchListMonitor monitor(Home(home.path()), &owner);
    // The path is 901 characters long; the notice must wrap the text so it keeps within the
    // available width and starts inside the area's left edge.
    CModifiedPopup* popup = monitor.showModifiedPopup("/" + std::string(900, 'p'));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(popup->width(), area.width());
    EXPECT_GE(popup->frameGeometry().left(), area.left());
}
