// The name dialog of Create Repository and Rename Repository: it collects and checks a name only.
#pragma once
#include "CLineInputDialog.h"
#include "Repositories.h"

#include <string>

class CCreateRepository : public CLineInputDialog {
    Q_OBJECT
public:
    enum class Mode { Create, Rename };

    // The folder and kind are those the name will be used in, for the path-length check.
    CCreateRepository(Mode mode, const std::string& dbFolder, RepositoryKind kind, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The name as typed; valid after the dialog was accepted.
    const QString& name() const { return m_name; }
    std::string nameUtf8() const { return m_name.toStdString(); }

    // OK: a name that fails the checks is refused with a message and the dialog stays open.
    void accept() override;

private:
    Mode m_mode;
    std::string m_folder;
    RepositoryKind m_kind;
    QString m_name;
};
