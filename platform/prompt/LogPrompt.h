// A prompt that writes each message to a log file and answers OK, for runs without anyone to click.
#pragma once
#include "Prompt.h"

#include <memory>

class LogPrompt : public Prompt {
public:
    explicit LogPrompt(QString logPath);

    // A LogPrompt on the file named by TESSALY_PROMPT_LOG, or null when the variable is unset.
    static std::unique_ptr<LogPrompt> fromEnvironment();

    // Appends "caption<TAB>text" as one line and answers OK (Yes for a question).
    Answer message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                   Buttons buttons) override;
    // File and folder dialogs are cancelled.
    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
    QString folder(QWidget* parent, const QString& caption, const QString& start) override;

private:
    QString m_logPath;
};
