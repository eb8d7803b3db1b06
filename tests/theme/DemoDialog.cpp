// The demo dialog: edits, a combo box, a rich edit, buttons and a framed label, all in flat frames.
#include "DemoDialog.h"

#include "CFlatCtrl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

DemoDialog::DemoDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add DataBase"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
    grid->addWidget(new QLineEdit(QStringLiteral("Projects")), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Folder:")), 1, 0);
    // The folder edit takes only column 1 so the Browse button can sit in column 2, while the
    // other rows span both columns.
    grid->addWidget(new QLineEdit(QStringLiteral("/srv/documents/projects")), 1, 1);
    grid->addWidget(new QPushButton(QStringLiteral("Browse...")), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Move to:")), 2, 0);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Default DataBase"), QStringLiteral("Projects")});
    grid->addWidget(combo, 2, 1, 1, 2);
    // Top alignment keeps the caption level with the memo's first line instead of centring it on
    // the memo's fixed 70-pixel height.
    grid->addWidget(new QLabel(QStringLiteral("Memo:")), 3, 0, Qt::AlignTop);
    auto* memo = new QTextEdit;
    memo->setHtml(QStringLiteral("Quarterly report, <b>second draft</b>."));
    memo->setFixedHeight(70);
    grid->addWidget(memo, 3, 1, 1, 2);
    auto* framed = new QLabel(QStringLiteral("Files Count: 12"));
    // A plain box frame makes this label one of the framed controls the dialog test counts, eight
    // in all with the OK and Cancel buttons.
    framed->setFrameStyle(QFrame::Box | QFrame::Plain);
    grid->addWidget(framed, 4, 1, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 5, 0, 1, 3);
    // Runs last, once every control, including the button box's two buttons, is already a child of
    // the dialog.
    CFlatCtrl::applyTo(this);
}
