// A dialog that asks for one line of text: a prompt above the line, OK and Cancel below it.
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

class CLineInputDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* nameEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    // OK runs accept(), which the dialogs override to take or check the text; Cancel rejects.
    CLineInputDialog(const QString& title, const QString& prompt, const QString& cancelCaption, QWidget* parent);

    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
