// Rows of captions and fields that the calendar's dialogs build from tables.
#pragma once
#include <QString>

#include <vector>

class QHBoxLayout;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace calui {

// One cell of a dialog row: a caption, a field (with its stretch factor), or a nested layout.
struct RowCell {
    RowCell(const char* caption) : caption(caption) {}
    RowCell(QWidget* field, int stretch = 0) : field(field), stretch(stretch) {}
    RowCell(QLayout* layout) : layout(layout) {}
    const char* caption = nullptr;
    QWidget* field = nullptr;
    QLayout* layout = nullptr;
    int stretch = 0;
};
using RowCells = std::vector<RowCell>;

// Lays the cells out left to right. A caption with a mnemonic ("&") is the buddy of the field
// after it, so the key reaches that field. The row ends in a stretch unless one of its fields
// stretches itself.
void add_cells(QHBoxLayout* row, const RowCells& cells);
// The cells in a widget of their own, without margins.
QWidget* row_widget(const RowCells& cells);
// A row below the others: a lone field or layout as it is, several cells in a row widget.
void add_row(QVBoxLayout* column, const RowCells& cells);

// Names a new widget (tests and automation find the fields by name).
template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace calui
