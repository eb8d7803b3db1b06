// The calendar view with its store: what the user is told at start, saves within a second of a
// change, and a failing save told once.
#include "CCalendarDemoView.h"
#include "CalendarStoreFactory.h"
#include "CalendarStoreKeeper.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"
#include "XmlCalendarStore.h"

#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace cal;

TEST(CalendarViewStore, ADatabaseThatIsNoneIsSetAsideAndTheUserToldOnceTheWindowIsUp)
{
    TempDir conf;
    ASSERT_TRUE(writeFileBytes(conf.file("tesmar.db"), "not a database at all"));
    ScriptedPrompt prompt;
    QSplitter splitter;
    auto* view = new CCalendarDemoView(QString::fromStdString(conf.path()), &splitter);
    EXPECT_TRUE(prompt.messageTexts().isEmpty());
    QTRY_COMPARE(prompt.messageTexts().size(), 1);
    EXPECT_TRUE(prompt.messageTexts()[0].contains(QStringLiteral("tesmar.db.bad-"))) << prompt.messageTexts()[0].toStdString();
    EXPECT_EQ(view->calendarControl()->dataProvider()->kind(), MemoryStoreKind);
    EXPECT_TRUE(fileExists(conf.file("tesmar.xtp_cal")));
    EXPECT_FALSE(fileExists(conf.file("tesmar.db")));
}

TEST(CalendarViewStore, ChangesAreSavedWithinASecondAndAFailingSaveIsToldOnce)
{
    TempDir home;
    const std::string conf = home.file("conf");
    ASSERT_EQ(::mkdir(conf.c_str(), 0755), 0);
    {
        XmlCalendarStore xml(xml_store_connection(conf));
        ASSERT_TRUE(xml.create().ok);
    }
    ScriptedPrompt prompt;
    QSplitter splitter;
    auto* view = new CCalendarDemoView(QString::fromStdString(conf), &splitter);
    CalendarStore* store = view->calendarControl()->dataProvider();
    ASSERT_EQ(store->kind(), MemoryStoreKind);

    StoredEvent e;
    e.event.subject = "written soon";
    e.event.start = at(2024, 5, 6, 9);
    e.event.end = at(2024, 5, 6, 10);
    ASSERT_TRUE(store->addEvent(e).ok);
    EXPECT_TRUE(view->storeKeeper()->pending());
    QTRY_VERIFY_WITH_TIMEOUT(readFileBytes(conf + "/tesmar.xtp_cal").find("written soon") != std::string::npos, 2000);

    // The folder goes away: the save fails, is told once, and the change waits for the next one.
    const std::string away = home.file("away");
    ASSERT_EQ(std::rename(conf.c_str(), away.c_str()), 0);
    e.event.subject = "waits";
    ASSERT_TRUE(store->addEvent(e).ok);
    EXPECT_FALSE(view->storeKeeper()->flushNow());
    EXPECT_FALSE(view->storeKeeper()->flushNow());
    EXPECT_EQ(prompt.messageTexts().size(), 1);
    ASSERT_EQ(std::rename(away.c_str(), conf.c_str()), 0);
    EXPECT_TRUE(view->storeKeeper()->flushNow());
    EXPECT_NE(readFileBytes(conf + "/tesmar.xtp_cal").find("waits"), std::string::npos);
    EXPECT_EQ(prompt.messageTexts().size(), 1);
}
