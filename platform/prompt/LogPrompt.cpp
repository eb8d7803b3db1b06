// Message boxes written to a log file instead of the screen.
#include "LogPrompt.h"

#include <QFile>
#include <cstdlib>
#include <utility>

LogPrompt::LogPrompt(QString logPath) : m_logPath(std::move(logPath)) {}

std::unique_ptr<LogPrompt> LogPrompt::fromEnvironment()
{
    const char* path = std::getenv("TESSALY_PROMPT_LOG");
    // Unset and set-but-empty both give null.
    if (!path || !*path)
        return nullptr;
    // decodeName turns the environment bytes into a QString using the local file-name encoding.
    return std::make_unique<LogPrompt>(QFile::decodeName(path));
}

Prompt::Answer LogPrompt::message(QWidget*, const QString& caption, const QString& text, Icon, Buttons buttons)
{
    // The file is opened and closed for each message. If it cannot be opened, the message is lost
    // but an answer is still returned.
    QFile log(m_logPath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QString line = caption + QLatin1Char('\t') + text;
        // Applied to the caption and text together, so a newline in either becomes a space: "A\nB"
        // is logged as "A B".
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        log.write((line + QLatin1Char('\n')).toUtf8());
    }
    // The answer does not depend on whether the log write worked.
    return firstButton(buttons);
}

QString LogPrompt::openFile(QWidget*, const QString&, const QString&, const QString&)
{
    return {};
}

QStringList LogPrompt::openFiles(QWidget*, const QString&, const QString&, const QString&)
{
    return {};
}

QString LogPrompt::saveFile(QWidget*, const QString&, const QString&, const QString&)
{
    return {};
}

QString LogPrompt::folder(QWidget*, const QString&, const QString&)
{
    return {};
}
