// The "Edit BaseLine File List" dialog: the names a baseline accepts, added and removed one at a time.
#pragma once
#include "BaselineListEditor.h"
#include "CEditListDialog.h"

#include <functional>
#include <optional>
#include <string>

class CBaseLineFile : public CEditListDialog {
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
    // The same for a name as the bytes of the baseline's store files, which need not be UTF-8.
    CBaseLineFile(const std::string& dbFolder, const std::string& baselineName, QWidget* parent = nullptr);

    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }
    // The real "Input File Name" dialog, modal over `parent`.
    static std::optional<QString> askWithDialog(QWidget* parent);

    const QString& baselineName() const { return m_strBaseLineName; }
    const std::string& listPath() const { return m_editor.listPath(); }
    QStringList rows() const;

public slots:
    void onAdd() override;
    void onDelete() override;

signals:
    // A version was deleted from the baseline's store; whoever shows that store refreshes it.
    void versionDeleted(const QString& dbFolder, const QString& baseline, qint32 id);

private:
    void showError(const std::string& text);

    BaselineListEditor m_editor;
    QString m_strBaseLineName;
    NameAsker m_askName;
};
