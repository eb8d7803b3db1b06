// The scripted prompt that tests install in place of the real dialogs.
#include "ScriptedPrompt.h"

// The previous prompt is read before installing this one, so nested ScriptedPrompts restore each
// other when destroyed in reverse order of creation.
ScriptedPrompt::ScriptedPrompt()
    : m_previous(Prompt::installed())
{
    Prompt::install(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::install(m_previous);
}

QList<ScriptedPrompt::Call> ScriptedPrompt::messages() const
{
    QList<Call> out;
    for (const Call& c : m_calls)
        if (c.kind == QLatin1String("message"))
            out.append(c);
    return out;
}

QStringList ScriptedPrompt::messageTexts() const
{
    QStringList out;
    for (const Call& c : messages())
        out.append(c.text);
    return out;
}

Prompt::Answer ScriptedPrompt::message(QWidget*, const QString& caption, const QString& text, Icon icon,
                                       Buttons buttons)
{
    // Recorded before an answer is taken, so calls() lists messages answered by default too.
    m_calls.append(Call{QStringLiteral("message"), caption, text, icon, buttons});
    // One queue serves every message whatever its buttons, so a queued answer is returned as-is
    // even if the box has no such button.
    if (!m_answers.empty()) {
        Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return firstButton(buttons);
}

// openFile, openFiles and saveFile all draw from this one queue, in call order.
QStringList ScriptedPrompt::nextFiles()
{
    if (m_files.empty())
        return {};
    QStringList f = m_files.front();
    m_files.pop_front();
    return f;
}

QString ScriptedPrompt::openFile(QWidget*, const QString& caption, const QString& folder, const QString&)
{
    // The Call leaves icon None and buttons Ok, since a file dialog has neither.
    m_calls.append(Call{QStringLiteral("openFile"), caption, folder});
    // value(0) gives the first queued path, or an empty string when the queue is empty. A list
    // queued with answerFiles gives only its first path here.
    return nextFiles().value(0);
}

QStringList ScriptedPrompt::openFiles(QWidget*, const QString& caption, const QString& folder, const QString&)
{
    m_calls.append(Call{QStringLiteral("openFiles"), caption, folder});
    return nextFiles();
}

QString ScriptedPrompt::saveFile(QWidget*, const QString& caption, const QString& suggested, const QString&)
{
    m_calls.append(Call{QStringLiteral("saveFile"), caption, suggested});
    return nextFiles().value(0);
}

QString ScriptedPrompt::folder(QWidget*, const QString& caption, const QString& start)
{
    m_calls.append(Call{QStringLiteral("folder"), caption, start});
    // Folders have their own queue, so queued file answers are never consumed by folder dialogs.
    if (m_folders.empty())
        return {};
    QString f = m_folders.front();
    m_folders.pop_front();
    return f;
}
