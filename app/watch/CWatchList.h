// The "Watch List" dialog: the watched documents, with ADD and DELETE writing watch.list at once.
#pragma once
#include "Home.h"
#include "WatchListEdit.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

class CWatchList : public QDialog {
    Q_OBJECT
public:
    // The rows are read from the home's watch.list once, here.
    explicit CWatchList(const Home& home, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QStringList rows() const;

    // ADD: asks for an existing file and lists it; the outcome, already shown when it failed.
    WatchAdd OnAdd();
    // DELETE: unlists the first selected row. 0, 1 when no row is selected, -1 when its line
    // could not be taken off: the list could not be rewritten, or no line holds the path any
    // more (shown, and the row stays).
    int OnDelete();

private:
    std::string m_listPath;
    QTableWidget* m_list = nullptr;   // owned through Qt parents
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
};
