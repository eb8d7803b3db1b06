// The one seam through which the programs ask the user: message boxes and file and folder dialogs.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

class Prompt {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompt() = default;

    virtual Answer message(QWidget* parent, const QString& caption, const QString& text,
                           Icon icon, Buttons buttons) = 0;
    // Each returns an empty result when the user cancels.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    virtual QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter) = 0;
    virtual QString folder(QWidget* parent, const QString& caption, const QString& start) = 0;

    // The prompt in use: the real dialogs unless a test installed its own.
    static Prompt& current();
    // Installs `prompt` (not owned) until restored; null goes back to the real dialogs.
    static void install(Prompt* prompt);
    // The prompt installed now, or null when the real dialogs are in use.
    static Prompt* installed();

    // Shorthands for the boxes every part of the programs shows.
    static void error(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("ERROR!"));
    static bool confirm(QWidget* parent, const QString& caption, const QString& text);  // OK/Cancel

protected:
    // What a prompt with nobody to ask answers: the first button, Ok or Yes.
    static Answer firstButton(Buttons buttons);
};

// The real dialogs of Qt.
class DialogPrompt : public Prompt {
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                   Buttons buttons) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
    QString folder(QWidget* parent, const QString& caption, const QString& start) override;
};
