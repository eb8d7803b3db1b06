// Rows of captions and fields that the calendar's dialogs build from tables.
#include "DialogRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace calui {

void add_cells(QHBoxLayout* row, const RowCells& cells)
{
    // A caption containing '&' waits to become the buddy of the next field, so its mnemonic moves
    // focus there.
    QLabel* waitingBuddy = nullptr;
    for (const RowCell& cell : cells) {
        if (cell.caption) {
            auto* label = new QLabel(QString::fromLatin1(cell.caption));
            waitingBuddy = label->text().contains(QLatin1Char('&')) ? label : nullptr;
            row->addWidget(label);
        } else if (cell.field) {
            if (waitingBuddy)
                waitingBuddy->setBuddy(cell.field);
            // Any field ends the wait, and a later field is never made the buddy of an earlier
            // caption; layout cells leave the wait in place.
            waitingBuddy = nullptr;
            row->addWidget(cell.field, cell.stretch);
        } else if (cell.layout) {
            row->addLayout(cell.layout);
        }
    }
    // With no stretching cell, a trailing stretch keeps the cells packed to the left.
    if (std::none_of(cells.begin(), cells.end(), [](const RowCell& c) { return c.stretch > 0; }))
        row->addStretch();
}

QWidget* row_widget(const RowCells& cells)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    // No margins, so a wrapped row lines up with fields put straight into the column.
    l->setContentsMargins(0, 0, 0, 0);
    add_cells(l, cells);
    return w;
}

void add_row(QVBoxLayout* column, const RowCells& cells)
{
    // A lone field or layout goes straight into the column; anything else is wrapped in a row
    // widget.
    if (cells.size() == 1 && cells.front().field)
        column->addWidget(cells.front().field);
    else if (cells.size() == 1 && cells.front().layout)
        column->addLayout(cells.front().layout);
    else
        column->addWidget(row_widget(cells));
}

}  // namespace calui
