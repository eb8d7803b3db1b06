// The "Edit DataBase List" dialog: the databases of database.list, added and removed one at a time.
#pragma once
#include "DataBaseListEditor.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QTableWidget;

class CEdit_DataBaseList : public QDialog {
    Q_OBJECT
public:
    // Asks for a new database (the "Add DataBase" dialog); nullopt when it is cancelled.
    using DataBaseAsker = std::function<std::optional<DataBaseEntry>(QWidget* parent)>;

    // The rows are read from `listPath` once, here; each change reaches the file and `pages` at once.
    CEdit_DataBaseList(const std::string& listPath, DataBasePages& pages, QWidget* parent = nullptr);

    void setDataBaseAsker(DataBaseAsker asker) { m_askDataBase = std::move(asker); }
    // The real "Add DataBase" dialog, modal over `parent`.
    static std::optional<DataBaseEntry> askWithDialog(QWidget* parent);

    // The rows as shown: name and location.
    std::vector<DataBaseEntry> rows() const;

    QTableWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }

public slots:
    void onAdd();
    void onDelete();

private:
    void appendRow(const DataBaseEntry& entry);

    DataBaseListEditor m_editor;
    DataBaseAsker m_askDataBase;
    QTableWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
};
