// A list dialog edited one row at a time: a table with OK, Add and Delete to its right.
#pragma once
#include <QDialog>
#include <QStringList>
#include <utility>
#include <vector>

class QPushButton;
class QTableWidget;

class CEditListDialog : public QDialog {
    Q_OBJECT
public:
    QTableWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }

public slots:
    virtual void onAdd() = 0;
    virtual void onDelete() = 0;

protected:
    struct Column {
        QString header;
        int width;
    };

    CEditListDialog(const QString& title, const std::vector<Column>& columns, const QString& addCaption,
                    const QString& deleteCaption, QWidget* parent);

    // Puts `widget` under the list and the buttons.
    void addBelow(QWidget* widget);
    // The first selected row, or -1.
    int selectedRow() const;
    void appendRow(const QStringList& cells);

    QTableWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
};
