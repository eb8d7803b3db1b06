// The "Edit BaseLine File List" dialog: the names a baseline accepts, added and removed one at a time.
#pragma once
#include "BaselineListEditor.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QTableWidget;

class CBaseLineFile : public QDialog {
    Q_OBJECT
public:
    // Asks for one name (the "Input File Name" dialog); nullopt when it is cancelled.
    using NameAsker = std::function<std::optional<QString>(QWidget* parent)>;

    static constexpr const char* kExplanation =
        "BaseLine is a collection of a group of files at specific time. It include a group of pre-defined "
        "files. You should add files that should be listed in this baseline first and then check your "
        "files in. BaseLine is a great helper about version control.";

    // `dbFolder` is the folder of the database that holds the baseline named `baselineName`.
    // The rows are read from its list once, here; every change is written at once.
    CBaseLineFile(const std::string& dbFolder, const QString& baselineName, QWidget* parent = nullptr);

    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }
    // The real "Input File Name" dialog, modal over `parent`.
    static std::optional<QString> askWithDialog(QWidget* parent);

    const QString& baselineName() const { return m_strBaseLineName; }
    const std::string& listPath() const { return m_editor.listPath(); }
    QStringList rows() const;

    QTableWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }

public slots:
    void onAdd();
    void onDelete();

signals:
    // A version was deleted from the baseline's store; whoever shows that store refreshes it.
    void versionDeleted(const QString& dbFolder, const QString& baseline, qint32 id);

private:
    void appendRow(const QString& text);
    void showError(const std::string& text);

    BaselineListEditor m_editor;
    QString m_strBaseLineName;
    NameAsker m_askName;
    QTableWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
};
