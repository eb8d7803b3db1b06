// Tests of the version report and the memo view.
#include "CMemoView.h"
#include "CReportView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Builds a valid record from the given fields; each text is copied with strncpy bounded to one
// less than its field, so longer input is cut short.
dbm_record record(int32_t id, const char* name, const char* time, int32_t len, int32_t revision, const char* memo = "")
{
    dbm_record r;
    r.id = id;
    r.valid = 1;
    std::strncpy(r.fname, name, sizeof r.fname - 1);
    std::strncpy(r.check_in_time, time, sizeof r.check_in_time - 1);
    r.len = len;
    r.revision_id = revision;
    std::strncpy(r.memo, memo, sizeof r.memo - 1);
    return r;
}

// Reads each row's display text for one column in the order the report model holds its rows, which
// the tests expect to follow the current sort.
QStringList column(const CReportView& view, int col)
{
    QStringList out;
    const CReportModel* m = view.reportModel();
    for (int row = 0; row < m->rowCount(); ++row)
        out << m->index(row, col).data().toString();
    return out;
}

// The data probes each sort: two rows share "bravo.doc", "Charlie.doc" differs in case, the dates
// cross a year boundary, and the sizes 9, 10, 100 and 1048576 order differently as text than as
// numbers.
const std::vector<dbm_record> kRecords{
    record(1, "alpha.doc", "12-31-2023 23:59:59", 10, 1234567, "first memo"),
    record(2, "Charlie.doc", "01-02-2024 08:00:00", 9, 3, "second memo"),
    record(3, "bravo.doc", "06-15-2023 12:00:00", 1048576, 2, "third memo"),
    record(4, "bravo.doc", "07-01-2023 12:00:00", 100, 4, "fourth memo"),
};

// The report shows the records' listing, and their memos come from the records as the open
// store would give them.
void show(CReportView& view, const std::vector<dbm_record>& records)
{
    std::vector<dbm_entry> entries;
    for (const dbm_record& r : records)
        entries.push_back(dbm_entry_of(r));
    // The lambda copies records, so the memo source stays valid after the caller's vector is gone.
    view.setMemoSource([records](qint32 id) {
        for (const dbm_record& r : records)
            if (r.id == id)
                return QString::fromUtf8(r.memo);
        // An id with no record yields an empty memo.
        return QString();
    });
    view.setEntries(entries);
}

// A click followed by the double-click event, as the window system delivers them.
void doubleClick(QWidget* target, const QPoint& at)
{
    // The full click comes first, then a raw MouseButtonDblClick and a final release, the order a
    // real double click arrives in.
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

}  // namespace

// The ID column is hidden, so its width is not checked; the initial sort indicator is on the file
// name, descending.
TEST(RepositoryReport, ColumnsCaptionsWidthsAndInitialSort)
{
    CReportView view;
    const QStringList captions{"ID", "Revision ID", "File Name", "Check In Time", "Size(Bytes)"};
    const int widths[] = {50, 100, 340, 180, 100};
    for (int c = 0; c < CReportModel::ColumnCount; ++c) {
        EXPECT_EQ(view.model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
        if (c != CReportModel::ColId) {
            EXPECT_EQ(view.header()->sectionSize(c), widths[c]) << c;
        }
    }
    EXPECT_TRUE(view.isColumnHidden(CReportModel::ColId));
    EXPECT_EQ(view.header()->sortIndicatorSection(), CReportModel::ColFileName);
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    show(view, kRecords);
    // The name comparison ignores case: compared by character code, 'C' sorts before 'a', and a
    // descending sort would put "Charlie.doc" last instead of first.
    EXPECT_EQ(column(view, CReportModel::ColFileName),
              (QStringList{"Charlie.doc", "bravo.doc", "bravo.doc", "alpha.doc"}));
    // Equal names keep the order of the records.
    EXPECT_EQ(column(view, CReportModel::ColId), (QStringList{"2", "3", "4", "1"}));
}

// 2147483647 is the largest int32 and must show as plain digits, with no grouping separators
// inserted.
TEST(RepositoryReport, NumbersShowAsWholeNumbersWithoutSeparators)
{
    CReportView view;
    show(view, {record(123456, "a", "01-01-2024 00:00:00", 2147483647, 1234567)});
    EXPECT_EQ(column(view, CReportModel::ColId), QStringList{"123456"});
    EXPECT_EQ(column(view, CReportModel::ColSize), QStringList{"2147483647"});
    EXPECT_EQ(column(view, CReportModel::ColRevision), QStringList{"1234567"});
    EXPECT_EQ(column(view, CReportModel::ColCheckInTime), QStringList{"01-01-2024 00:00:00"});
}

// A text sort would put "01-02-2024" first, because "01" is less than "06"; the expected order
// follows the actual date.
TEST(RepositoryReport, TimesSortByDateAndNumbersByValue)
{
    CReportView view;
    show(view, kRecords);
    view.sortByColumn(CReportModel::ColCheckInTime, Qt::AscendingOrder);
    EXPECT_EQ(column(view, CReportModel::ColCheckInTime),
              (QStringList{"06-15-2023 12:00:00", "07-01-2023 12:00:00", "12-31-2023 23:59:59", "01-02-2024 08:00:00"}));
    view.sortByColumn(CReportModel::ColSize, Qt::AscendingOrder);
    // As text, "10" and "100" would sort before "9"; here the sizes order by value: 9, 10, 100,
    // 1048576.
    EXPECT_EQ(column(view, CReportModel::ColSize), (QStringList{"9", "10", "100", "1048576"}));
    view.sortByColumn(CReportModel::ColRevision, Qt::DescendingOrder);
    EXPECT_EQ(column(view, CReportModel::ColRevision), (QStringList{"1234567", "4", "3", "2"}));
    // New rows keep the user's sort.
    show(view, kRecords);
    EXPECT_EQ(column(view, CReportModel::ColRevision), (QStringList{"1234567", "4", "3", "2"}));
}

// Focus is tied to record 3 itself, not to its row, so re-sorting moves the focus with that
// record.
TEST(RepositoryReport, SortingKeepsTheFocusedVersion)
{
    CReportView view;
    show(view, kRecords);
    ASSERT_TRUE(view.focusRecord(3));
    view.sortByColumn(CReportModel::ColSize, Qt::AscendingOrder);
    EXPECT_EQ(view.focusedRecordId(), 3);
}

TEST(RepositoryReport, FocusShowsThatVersionsMemoAndFileName)
{
    CReportView view;
    CMemoView memo;
    // The memo view only gets its text through memoChanged, so each focus change must emit it.
    QObject::connect(&view, &CReportView::memoChanged, &memo, &CMemoView::setMemo);
    QSignalSpy fileText(&view, &CReportView::currentFileTextChanged);
    show(view, kRecords);
    EXPECT_FALSE(view.hasFocusedRecord());

    // Two versions of one file each show their own memo.
    ASSERT_TRUE(view.focusRecord(3));
    EXPECT_EQ(memo.memo(), "third memo");
    ASSERT_TRUE(view.focusRecord(4));
    EXPECT_EQ(memo.memo(), "fourth memo");
    // One emission for each of the two focus changes; the text is "Current File:" followed
    // directly by the name.
    ASSERT_EQ(fileText.count(), 2);
    EXPECT_EQ(fileText.at(1).at(0).toString(), "Current File:bravo.doc");
    EXPECT_EQ(view.focusedFileName(), "bravo.doc");
    // An unknown id is refused and leaves the focus on record 4.
    EXPECT_FALSE(view.focusRecord(99));
    EXPECT_EQ(view.focusedRecordId(), 4);
}

TEST(RepositoryReport, DoubleClickActsOnTheRowClicked)
{
    CReportView view;
    view.resize(800, 300);
    show(view, kRecords);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Record 2 is focused first so the checks can tell the clicked row apart from the previously
    // focused one.
    ASSERT_TRUE(view.focusRecord(2));
    QSignalSpy activated(&view, &CReportView::recordActivated);

    const QModelIndex last = view.model()->index(3, CReportModel::ColFileName);   // alpha.doc, id 1
    // The cell's centre, in viewport coordinates, which is where the events are sent.
    const QPoint at = view.visualRect(last).center();
    doubleClick(view.viewport(), at);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1);
    EXPECT_EQ(view.focusedRecordId(), 1);

    // A double click below the rows acts on nothing.
    doubleClick(view.viewport(), QPoint(10, view.viewport()->height() - 2));
    EXPECT_EQ(activated.count(), 1);
}

TEST(RepositoryReport, PopupMenuOnlyWithAFocusedVersion)
{
    CReportView view;
    QMenu menu;
    menu.addAction("&Check Out");
    view.setContextMenu(&menu);
    QSignalSpy aboutToShow(&view, &CReportView::contextMenuAboutToShow);

    // With no entries and no focus, the event raises neither the signal nor the menu.
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(view.viewport(), &onEmpty);
    EXPECT_EQ(aboutToShow.count(), 0);
    EXPECT_FALSE(menu.isVisible());

    show(view, kRecords);
    ASSERT_TRUE(view.focusRecord(1));
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // The same point is used both times, so only the focused record differs between the two
    // events.
    QApplication::sendEvent(view.viewport(), &onRow);
    EXPECT_EQ(aboutToShow.count(), 1);
    EXPECT_TRUE(menu.isVisible());
    // The popup stays open after the event, so it is closed here.
    menu.hide();
}

TEST(RepositoryReport, TimeKeyOrdersByYearFirstAndRejectsOtherTexts)
{
    // The key compares the year first: 12-31-2023 is below 01-01-2024 although "12" is greater
    // than "01".
    EXPECT_LT(CReportModel::timeKey("12-31-2023 23:59:59"), CReportModel::timeKey("01-01-2024 00:00:00"));
    EXPECT_EQ(CReportModel::timeKey(""), -1);
    // Only the MM-DD-YYYY HH:MM:SS layout with digits is accepted; ISO order and a non-digit both
    // give -1.
    EXPECT_EQ(CReportModel::timeKey("2024-01-01 00:00:00"), -1);
    EXPECT_EQ(CReportModel::timeKey("01-01-2024 00:00:0x"), -1);
}

// Versions added to the open repository come in as inserted rows, each where the user's sort
// puts it: the rows end as a fresh listing of them all would show them, and the focus stays.
TEST(RepositoryReport, AddedVersionsAreInsertedInSortOrderWithoutAReset)
{
    // The new rows land in different places under each sort: one more "bravo.doc" tie, "Alpha.doc"
    // differing only in case from "alpha.doc", and "zulu.doc" with the oldest date and smallest
    // size.
    const std::vector<dbm_record> added{
        record(5, "bravo.doc", "01-01-2022 00:00:00", 7, 5, "fifth"),
        record(6, "Alpha.doc", "03-03-2025 10:00:00", 12, 6, "sixth"),
        record(7, "zulu.doc", "02-02-2020 10:00:00", 1, 7, "seventh"),
    };
    std::vector<dbm_record> all = kRecords;
    all.insert(all.end(), added.begin(), added.end());
    std::vector<dbm_entry> entries;
    for (const dbm_record& r : all)
        entries.push_back(dbm_entry_of(r));

    const struct {
        int column;
        Qt::SortOrder order;
    } sorts[] = {{CReportModel::ColFileName, Qt::DescendingOrder},
                 {CReportModel::ColFileName, Qt::AscendingOrder},
                 {CReportModel::ColCheckInTime, Qt::AscendingOrder},
                 {CReportModel::ColSize, Qt::DescendingOrder}};
    for (const auto& sort : sorts) {
        SCOPED_TRACE(sort.column);
        // A view that gets all seven records in one setEntries call serves as the expected order
        // for the same sort.
        CReportView fresh;
        fresh.sortByColumn(sort.column, sort.order);
        show(fresh, all);

        CReportView view;
        CMemoView memo;
        QObject::connect(&view, &CReportView::memoChanged, &memo, &CMemoView::setMemo);
        view.sortByColumn(sort.column, sort.order);
        show(view, kRecords);
        ASSERT_TRUE(view.focusRecord(3));
        // The memo source is replaced so it covers the new ids; id - 1 indexes all because ids 1
        // to 7 match their positions there.
        view.setMemoSource([&all](qint32 id) { return QString::fromUtf8(all[static_cast<size_t>(id - 1)].memo); });
        // The spies start after the first load, so they count only what appendEntries does.
        QSignalSpy reset(view.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
        // Passes the range holding just the three added entries, after the four already shown.
        view.appendEntries(entries.data() + kRecords.size(), entries.data() + entries.size());

        EXPECT_EQ(reset.count(), 0);
        // Three rowsInserted signals and no reset: each added row is inserted on its own.
        EXPECT_EQ(inserted.count(), 3);
        EXPECT_EQ(column(view, CReportModel::ColId), column(fresh, CReportModel::ColId));
        EXPECT_EQ(view.focusedRecordId(), 3);
        ASSERT_TRUE(view.focusRecord(6));
        EXPECT_EQ(memo.memo(), "sixth");
    }
}
