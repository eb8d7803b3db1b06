// The look of the programs' report lists.
#include "ReportLook.h"

#include <QTreeView>

void apply_report_look(QTreeView& view)
{
    // No root handles and no expanding keep any model shown as one flat level of rows.
    view.setRootIsDecorated(false);
    view.setItemsExpandable(false);
    view.setUniformRowHeights(true);
    view.setAllColumnsShowFocus(true);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}
