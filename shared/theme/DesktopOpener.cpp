// The desktop opener seam: xdg-open unless a test installed its own.
#include "DesktopOpener.h"

#include <QProcess>

#include <memory>

namespace {
const QString kOpenerProgram = QStringLiteral("xdg-open");

DesktopOpener::Function& installed()
{
    // A function-local static, empty until install is called; while it is empty, open falls back
    // to xdg-open.
    static DesktopOpener::Function opener;
    return opener;
}

// An argument vector and no shell, so nothing in the target is ever read as a command; a target
// starting with '-' would read as an option, and no caller passes one.
bool takesTarget(const QString& target)
{
    return !target.startsWith(QLatin1Char('-'));
}

QString lastLine(const QString& text)
{
    // Empty lines are skipped and the scan runs from the end, so "warn\nerror: x\n  \n" gives
    // "error: x".
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    return {};
}

// Starts xdg-open and reports its failing exit once it ends. The process object lives until
// then; the opener may outlive the program, so it is never killed.
int startWatched(const QString& target, DesktopOpener::Failure onFailure)
{
    auto* process = new QProcess;
    process->setProgram(kOpenerProgram);
    process->setArguments({target});
    // Standard output is discarded, while standard error is kept for exitCause to quote.
    process->setStandardOutputFile(QProcess::nullDevice());
    // Shared between this function and the handler so a failure is reported at most once, even if
    // the handler runs after a failed start has already reported.
    auto reported = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure, reported](int exitCode, QProcess::ExitStatus status) {
                         const QString errors = QString::fromLocal8Bit(process->readAllStandardError());
                         // Deleted later because the process is still inside its own signal.
                         process->deleteLater();
                         if (*reported)
                             return;
                         *reported = true;
                         // A crash and a non-zero exit each report a cause; a zero exit reports
                         // nothing.
                         if (status == QProcess::CrashExit)
                             onFailure(QStringLiteral("the desktop opener %1 stopped abnormally").arg(kOpenerProgram));
                         else if (exitCode != 0)
                             onFailure(DesktopOpener::exitCause(exitCode, errors));
                     });
    process->start();
    // Waits without a timeout. If the start fails, onFailure runs before this function returns
    // CannotStart.
    if (!process->waitForStarted(-1)) {
        *reported = true;
        delete process;
        onFailure(DesktopOpener::resultCause(DesktopOpener::CannotStart));
        return DesktopOpener::CannotStart;
    }
    // Opened only means the opener started; a failing exit is reported later through onFailure.
    return DesktopOpener::Opened;
}
} // namespace

int DesktopOpener::open(const QString& target)
{
    // An empty target gives NoSuchFile without calling any opener.
    if (target.isEmpty())
        return NoSuchFile;
    const Function& opener = installed();
    // An installed function replaces xdg-open entirely.
    return opener ? opener(target) : xdgOpen(target);
}

int DesktopOpener::open(const QString& target, Failure onFailure)
{
    if (!onFailure)
        return open(target);
    int result = NoSuchFile;
    if (target.isEmpty())
        result = NoSuchFile;
    else if (const Function& opener = installed())
        result = opener(target);
    else if (!takesTarget(target))
        result = CannotStart;
    else
        return startWatched(target, std::move(onFailure));
    // Results from an installed opener, an empty target or a rejected target are reported at once
    // through the callback.
    if (result != Opened)
        onFailure(resultCause(result));
    return result;
}

DesktopOpener::Function DesktopOpener::install(Function opener)
{
    // Hands back the previous opener so the caller can restore it; installing an empty function
    // brings back xdg-open.
    Function previous = std::move(installed());
    installed() = std::move(opener);
    return previous;
}

int DesktopOpener::xdgOpen(const QString& target)
{
    if (!takesTarget(target))
        return CannotStart;
    // The detached process is not watched; only whether it started is known.
    return QProcess::startDetached(kOpenerProgram, {target}) ? Opened : CannotStart;
}

QString DesktopOpener::resultCause(int result)
{
    switch (result) {
    case Opened: return {};
    case NoSuchFile: return QStringLiteral("the file does not exist");
    case CannotStart: return QStringLiteral("the desktop opener %1 cannot be started").arg(kOpenerProgram);
    default: return QStringLiteral("the desktop opener %1 failed").arg(kOpenerProgram);
    }
}

QString DesktopOpener::exitCause(int exitCode, const QString& errorOutput)
{
    // The exit codes xdg-open documents.
    QString cause;
    switch (exitCode) {
    case 1: cause = QStringLiteral("the desktop opener %1 refused its arguments").arg(kOpenerProgram); break;
    case 2: cause = QStringLiteral("the file does not exist"); break;
    case 3: cause = QStringLiteral("no program to open it was found"); break;
    case 4: cause = QStringLiteral("the program that opens it failed"); break;
    default: cause = QStringLiteral("the desktop opener %1 ended with code %2").arg(kOpenerProgram).arg(exitCode); break;
    }
    const QString detail = lastLine(errorOutput);
    // For example, exit 3 with a last error line "x" gives "no program to open it was found (x)".
    return detail.isEmpty() ? cause : cause + QStringLiteral(" (") + detail + QLatin1Char(')');
}
