// The "Input File Name" dialog: one line of text, the name to add to a baseline's list.
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

class CInputFileName : public QDialog {
    Q_OBJECT
public:
    explicit CInputFileName(QWidget* parent = nullptr);

    // The text as it was when OK was pressed.
    const QString& inputName() const { return m_strInputName; }

    QLineEdit* nameEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void accept() override;

private:
    QString m_strInputName;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
