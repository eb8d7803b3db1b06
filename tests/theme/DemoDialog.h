// A dialog with every kind of flat control, laid out like the programs' dialogs.
#pragma once
#include <QDialog>

class DemoDialog : public QDialog {
    Q_OBJECT
public:
    explicit DemoDialog(QWidget* parent = nullptr);
};
