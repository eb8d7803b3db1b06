// The "Edit DataBase List" dialog: the databases of database.list, added and removed one at a time.
#pragma once
#include "CEditListDialog.h"
#include "DataBaseListEditor.h"

#include <functional>
#include <optional>
#include <string>

class CEdit_DataBaseList : public CEditListDialog {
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

public slots:
    void onAdd() override;
    void onDelete() override;

private:
    void appendEntry(const DataBaseEntry& entry);

    DataBaseListEditor m_editor;
    DataBaseAsker m_askDataBase;
};
