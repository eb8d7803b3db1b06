// The prompt seam and its real dialogs.
#include "Prompt.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
// Not owned. Set by install and read by current and installed.
Prompt* g_installed = nullptr;

QMessageBox::Icon toQt(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Error: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    // None, and any value outside the enum, fall through to NoIcon.
    case Prompt::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Prompt::Buttons buttons)
{
    switch (buttons) {
    case Prompt::Buttons::Ok: return QMessageBox::Ok;
    case Prompt::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Prompt::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Prompt::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // A value outside the enum gets a single Ok button.
    return QMessageBox::Ok;
}
} // namespace

Prompt& Prompt::current()
{
    // Constructed on the first call to current even when a prompt is installed, and lives until
    // exit.
    static DialogPrompt dialogs;
    // An installed prompt always takes precedence over the real dialogs.
    return g_installed ? *g_installed : dialogs;
}

void Prompt::install(Prompt* prompt)
{
    g_installed = prompt;
}

Prompt* Prompt::installed()
{
    return g_installed;
}

void Prompt::error(QWidget* parent, const QString& text, const QString& caption)
{
    current().message(parent, caption, text, Icon::Error, Buttons::Ok);
}

bool Prompt::confirm(QWidget* parent, const QString& caption, const QString& text)
{
    // True only for Ok. Cancel, including a box closed any other way, gives false.
    return current().message(parent, caption, text, Icon::Question, Buttons::OkCancel) == Answer::Ok;
}

Prompt::Answer Prompt::firstButton(Buttons buttons)
{
    // YesNo and YesNoCancel give Yes; Ok and OkCancel give Ok.
    return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

Prompt::Answer DialogPrompt::message(QWidget* parent, const QString& caption, const QString& text,
                                     Icon icon, Buttons buttons)
{
    QMessageBox box(toQt(icon), caption, text, toQt(buttons), parent);
    // Texts carry file, user and store names from outside: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    // exec blocks until the modal box is closed.
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Cancel, and any other result such as closing the box, map to Cancel.
    default: return Answer::Cancel;
    }
}

QString DialogPrompt::openFile(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filter)
{
    // QFileDialog returns an empty string when cancelled, which meets the Prompt contract.
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList DialogPrompt::openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString DialogPrompt::saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                               const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString DialogPrompt::folder(QWidget* parent, const QString& caption, const QString& start)
{
    // Returns an empty string when cancelled.
    return QFileDialog::getExistingDirectory(parent, caption, start);
}
