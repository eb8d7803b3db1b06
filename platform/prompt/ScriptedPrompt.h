// A prompt for tests: records every question and answers from a script instead of showing dialogs.
#pragma once
#include "Prompt.h"

#include <QList>
#include <deque>

class ScriptedPrompt : public Prompt {
public:
    struct Call {
        QString kind;      // "message", "openFile", "openFiles", "saveFile", "folder"
        QString caption;
        QString text;      // message text, or the folder/suggestion of a file dialog
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };

    // Installs itself for its lifetime; the prompt installed before comes back afterwards.
    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // Queued answers, taken in order. With none queued a message takes its first button
    // (Ok or Yes) and a file or folder dialog is cancelled.
    void answer(Answer a) { m_answers.push_back(a); }
    void answerFile(const QString& path) { m_files.push_back(QStringList{path}); }
    void answerFiles(const QStringList& paths) { m_files.push_back(paths); }
    void answerFolder(const QString& path) { m_folders.push_back(path); }

    const QList<Call>& calls() const { return m_calls; }
    // Messages only, in order.
    QList<Call> messages() const;
    QStringList messageTexts() const;
    void clear() { m_calls.clear(); }

    Answer message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                   Buttons buttons) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
    QString folder(QWidget* parent, const QString& caption, const QString& start) override;

private:
    // The next queued answer of a file dialog; empty (cancelled) when none is queued.
    QStringList nextFiles();

    Prompt* m_previous = nullptr;
    QList<Call> m_calls;
    std::deque<Answer> m_answers;
    std::deque<QStringList> m_files;
    std::deque<QString> m_folders;
};
