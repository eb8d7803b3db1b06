// The recurrence and event dialogs: every pattern kind round trip, validation, occurrence or series.
#include "CalendarViewTestSupport.h"
#include "CalendarPainter.h"
#include "EventPropertiesDialog.h"
#include "RecurrenceDialog.h"
#include "ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <functional>

using namespace cal;

TEST(RecurrenceDialog, EveryPatternKindAndEndComesBackUnchanged)
{
    // 29 February 2024 is a leap day, so the monthly pattern on day 29 and the yearly one on 29
    // February start on a day that other months or years lack.
    const Day start = day(2024, 2, 29);
    // One pattern of each kind, some ending after a count, some on a date and some with no end; 2
    // | 16 sets bits 1 and 4 of the weekly mask.
    std::vector<RecurrencePattern> patterns = {
        RecurrencePattern::daily(3).startingOn(start),
        RecurrencePattern::everyWeekday().startingOn(start).endingAfter(7),
        RecurrencePattern::weekly(2, 2 | 16).startingOn(start).endingOn(day(2024, 6, 1)),
        RecurrencePattern::monthly(3, 29).startingOn(start),
        RecurrencePattern::monthNth(1, LastOccurrence, WeekdaysMask).startingOn(start).endingAfter(12),
        RecurrencePattern::yearly(2, 29).startingOn(start).endingOn(day(2032, 3, 1)),
        RecurrencePattern::yearNth(4, 16, 11).startingOn(start),
    };
    // Each pattern is copied, so the edits below leave the list as it is.
    for (RecurrencePattern p : patterns) {
        // 9 * 60 + 30 = 570 minutes, a start at 9:30, lasting 90 minutes.
        p.startTime = 9 * 60 + 30;
        p.durationMinutes = 90;
        // For a daily pattern with data1 set, the dialog gives data2 back as 1, so the expected
        // pattern is set the same way before comparing.
        if (p.type == RecurrenceType::Daily && p.data1)
            p.data2 = 1;
        // The pattern is passed in, so the start and end times given beside it are 0.
        calui::RecurrenceDialog dialog(p, 0, 0);
        // The type is streamed as a number, so a failure names the pattern kind.
        EXPECT_EQ(dialog.pattern(), p) << static_cast<int>(p.type);
    }
}

TEST(RecurrenceDialog, RefusesAWeekWithoutDaysAndAnEndBeforeTheStart)
{
    ScriptedPrompt prompt;
    // A weekly pattern with mask 0 names no day at all.
    calui::RecurrenceDialog weekly(RecurrencePattern::weekly(1, 0).startingOn(day(2024, 1, 1)), 0, 0);
    weekly.accept();
    EXPECT_NE(weekly.result(), QDialog::Accepted);
    // An end on 1 January, before the start on 5 January.
    calui::RecurrenceDialog ended(RecurrencePattern::daily(1).startingOn(day(2024, 1, 5)).endingOn(day(2024, 1, 1)), 0, 0);
    ended.accept();
    EXPECT_NE(ended.result(), QDialog::Accepted);
    // One message for each of the two refusals.
    EXPECT_EQ(prompt.messages().size(), 2u);
}

TEST(EventDialog, AddMakesAWeeklySeriesAndRefusesAnEndBeforeTheStart)
{
    CalendarPage page;
    // 27 February 2024 is a Tuesday, selected from 15:00 to 16:00.
    page.control()->selectTime(at(2024, 2, 27, 15), at(2024, 2, 27, 16), false);
    calui::EventPropertiesDialog dialog(page.control(), true, page.view(), std::nullopt);
    dialog.findChild<QLineEdit*>("Subject")->setText("gym");
    // Without a pattern, the dialog derives a weekly one from the event's times.
    calui::RecurrenceDialog recurrence(std::nullopt, at(2024, 2, 27, 15), at(2024, 2, 27, 16));
    auto p = recurrence.pattern();
    EXPECT_EQ(p.type, RecurrenceType::Weekly);
    EXPECT_EQ(p.data2, 1 << 2);   // the event's Tuesday
    // Three occurrences, on 27 February and 5 and 12 March at 15:00, all within the window from 1
    // February to 1 April read below.
    dialog.setPattern(p.endingAfter(3));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const auto shown = page.store().events(at(2024, 2, 1), at(2024, 4, 1));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].start, at(2024, 3, 12, 15));
    EXPECT_EQ(shown[2].subject, "gym");

    ScriptedPrompt prompt;
    CalendarEvent reversed;
    reversed.start = at(2024, 2, 27, 15);
    reversed.end = at(2024, 2, 27, 14);
    // An event ending at 14:00, before its 15:00 start, is refused with that single message.
    calui::EventPropertiesDialog backwards(page.control(), true, page.view(), reversed);
    backwards.accept();
    EXPECT_NE(backwards.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.messageTexts(), QStringList{"The end time you entered occurs before the start time."});
}

TEST(EventDialog, AnOccurrenceOpensAsOccurrenceOrSeries)
{
    const QFont before = QApplication::font();
    // The 16 pt application font is restored when the test ends, even after a failed ASSERT.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QFont f = before;
    f.setPointSize(16);
    QApplication::setFont(f);
    CalendarPage page;
    // Daily for five days from 26 February: 26 February to 1 March, so the only occurrence on 28
    // February is index 2 of the week.
    page.add("class", at(2024, 2, 26, 18), at(2024, 2, 26, 19), 3, RecurrencePattern::daily(1).endingAfter(5));
    const auto occurrences = page.store().events(at(2024, 2, 28), at(2024, 2, 29));
    ASSERT_EQ(occurrences.size(), 1u);
    ScriptedPrompt prompt;
    // The answers are used in order: Yes edits just this occurrence on the first edit, No edits
    // the series on the second.
    prompt.answer(Prompt::Answer::Yes);   // this occurrence
    prompt.answer(Prompt::Answer::No);    // the series
    page.fill = [](QDialog& d) { d.findChild<QLineEdit*>("Subject")->setText("class (room 2)"); };
    page.dialogAnswer = QDialog::Accepted;
    // page.fill types the subject into each opened dialog, and dialogAnswer accepts it.
    calui::EventPropertiesDialog::editEvent(page.control(), page.view(), occurrences[0]);
    auto week = page.store().events(at(2024, 2, 26), at(2024, 3, 2));
    ASSERT_EQ(week.size(), 5u);
    // The 28 February occurrence becomes an exception with the new subject, while the others keep
    // "class".
    EXPECT_EQ(week[2].subject, "class (room 2)");
    EXPECT_EQ(week[2].state, RecurrenceState::Exception);
    EXPECT_EQ(week[3].subject, "class");

    page.fill = [](QDialog& d) { d.findChild<QLineEdit*>("Subject")->setText("evening class"); };
    // Editing the 29 February occurrence as the series renames every occurrence except the
    // exception, and the dialog is opened on the master.
    calui::EventPropertiesDialog::editEvent(page.control(), page.view(), week[3]);
    week = page.store().events(at(2024, 2, 26), at(2024, 3, 2));
    ASSERT_EQ(week.size(), 5u);
    EXPECT_EQ(week[0].subject, "evening class");
    EXPECT_EQ(week[2].subject, "class (room 2)");   // the exception stays
    EXPECT_EQ(page.dialogs[1].event.state, RecurrenceState::Master);
}

// A field the user leaves as the dialog showed it keeps the event's own value, whatever the field
// made of it: texts that are not UTF-8, a body's line breaks and non-breaking spaces, and numbers
// that none of the choices lists. What the user changes is taken from its field, and that only.
TEST(EventDialog, FieldsTheUserLeavesAsShownKeepTheEventsOwnValues)
{
    CalendarEvent own;
    own.start = at(2024, 2, 28, 10);
    own.end = at(2024, 2, 28, 11);
    own.subject = "Caf\xe9 \x80 \xff";                           // Latin-1, a lone continuation byte, 0xff
    own.location = "M\xfcnchen \xc0\xaf";                        // Latin-1 and an overlong slash
    own.body = "line one\r\nline\xc2\xa0two\xe2\x80\xa9" "end \xa0";   // CR LF, a non-breaking space, U+2029
    own.reminderSound = "/sounds/\xe4lert.wav";
    // Numbers that no choice of the label, busy status or importance lists.
    own.label = 42;
    own.busyStatus = 7;
    own.importance = -1;
    // Each case names a change to one field and how that change should alter the stored event.
    struct Case {
        const char* what;
        std::function<void(QDialog&)> edit;
        std::function<void(CalendarEvent&)> expect;
    };
    const Case cases[] = {
        {"Private ticked", [](QDialog& d) { d.findChild<QCheckBox*>("Private")->setChecked(true); },
         [](CalendarEvent& e) { e.isPrivate = true; }},
        {"subject typed", [](QDialog& d) { d.findChild<QLineEdit*>("Subject")->setText(QStringLiteral("Caf\u00e9")); },
         [](CalendarEvent& e) { e.subject = "Caf\xc3\xa9"; }},
        {"location typed", [](QDialog& d) { d.findChild<QLineEdit*>("Location")->setText(QStringLiteral("Room 2")); },
         [](CalendarEvent& e) { e.location = "Room 2"; }},
        {"body typed", [](QDialog& d) { d.findChild<QPlainTextEdit*>("Body")->setPlainText(QStringLiteral("agenda")); },
         [](CalendarEvent& e) { e.body = "agenda"; }},
        {"label chosen", [](QDialog& d) { d.findChild<QComboBox*>("Label")->setCurrentIndex(2); },
         [](CalendarEvent& e) { e.label = 2; }},
        {"busy status chosen", [](QDialog& d) { d.findChild<QComboBox*>("BusyStatus")->setCurrentIndex(1); },
         [](CalendarEvent& e) { e.busyStatus = 1; }},
        {"importance chosen", [](QDialog& d) { d.findChild<QComboBox*>("Importance")->setCurrentIndex(2); },
         [](CalendarEvent& e) { e.importance = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh page for each case, so an edit from one case cannot reach the next.
        CalendarPage page;
        StoredEvent stored{own, std::nullopt};
        ASSERT_TRUE(page.store().addEvent(stored).ok);
        // The store's event is loaded into the control before the dialog opens on it.
        page.control()->populate();
        calui::EventPropertiesDialog dialog(page.control(), false, page.view(), stored.event);
        c.edit(dialog);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // The expected event is the stored one with only this case's change applied.
        CalendarEvent expected = stored.event;
        c.expect(expected);
        const auto now = page.store().storedEvent(stored.event.id);
        ASSERT_TRUE(now);
        // The texts are compared one by one first, so a failure shows which field differs; the
        // modified time must be the control's present time, and once copied the whole event is
        // compared.
        EXPECT_EQ(now->event.subject, expected.subject);
        EXPECT_EQ(now->event.location, expected.location);
        EXPECT_EQ(now->event.body, expected.body);
        EXPECT_EQ(now->event.modified, page.control()->now());
        expected.modified = now->event.modified;
        EXPECT_EQ(now->event, expected);
    }
}

// The dialog's look: every field inside the dialog, also with a long recurrence description and a
// large font; the labels' "&" shown as a mnemonic of the field beside it; one minute in the
// singular.
TEST(EventDialog, FieldsStayInsideAndLabelsShowTheirMnemonics)
{
    const QFont before = QApplication::font();
    // The same checks at 9 pt and at 16 pt.
    for (const int points : {9, 16}) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
        CalendarPage page;
        // A weekly series on every day until the end of 2029, which gives a long recurrence
        // description.
        page.add("class", at(2024, 2, 26, 18), at(2024, 2, 26, 19), 3,
                 RecurrencePattern::weekly(1, AllDaysMask).endingOn(day(2029, 12, 31)));
        CalendarEvent master = page.store().storedEvents()[0].event;
        // A reminder of one minute, so the lead shows the singular.
        master.reminderMinutes = 1;
        calui::EventPropertiesDialog dialog(page.control(), false, page.view(), master);
        dialog.show();
        QApplication::processEvents();
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // Only visible widgets placed directly on the dialog are checked.
            if (!w->isVisible() || w->parentWidget() != &dialog)
                continue;
            // The widget's rectangle in the dialog's own coordinates.
            const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
            EXPECT_TRUE(dialog.rect().contains(r)) << points << "pt " << w->objectName().toStdString() << " at " << r.x() << "+"
                                                   << r.width() << " in " << dialog.width();
        }
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // A label with "&" must have a buddy, so its mnemonic has a field to move the focus
            // to.
            if (label->text().contains(QLatin1Char('&'))) {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
        EXPECT_EQ(dialog.findChild<QComboBox*>("ReminderLead")->currentText(), "1 minute");
    }
    // Set back by hand here; every check inside the loop is an EXPECT, so the loop always ends and
    // reaches this line.
    QApplication::setFont(before);
    EXPECT_EQ(calui::count_text(1, "minute"), "1 minute");
    EXPECT_EQ(calui::count_text(2, "minute"), "2 minutes");
    EXPECT_EQ(calui::count_text(1, "hour"), "1 hour");
    // Zero takes the plural, like any count other than one.
    EXPECT_EQ(calui::count_text(0, "minute"), "0 minutes");
}
