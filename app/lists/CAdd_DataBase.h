// The "Add DataBase" dialog: collects and checks a new database's name and folder.
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

class CAdd_DataBase : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kBrowseTitle = "please select a location";

    explicit CAdd_DataBase(QWidget* parent = nullptr);

    // Valid after OK: the name without trailing blanks, and the folder chosen with "...".
    const QString& name() const { return m_strName; }
    const QString& location() const { return m_strLocation; }

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QLineEdit* locationEdit() const { return m_locationEdit; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    // "...": the folder browser; the location can be set no other way.
    void onBrowse();
    // OK: a name or location that fails the checks is refused with a message; the dialog stays.
    void accept() override;

private:
    QString m_strName;
    QString m_strLocation;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_locationEdit = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
