// The "Input File Name" dialog: one line of text, the name to add to a baseline's list.
#pragma once
#include "CLineInputDialog.h"

class CInputFileName : public CLineInputDialog {
    Q_OBJECT
public:
    explicit CInputFileName(QWidget* parent = nullptr);

    // The text as it was when OK was pressed.
    const QString& inputName() const { return m_strInputName; }

    void accept() override;

private:
    QString m_strInputName;
};
