// The desktop opener seam: xdg-open unless a test installed its own.
#include "DesktopOpener.h"

#include <QProcess>

namespace {
DesktopOpener::Function& installed()
{
    static DesktopOpener::Function opener;
    return opener;
}
} // namespace

int DesktopOpener::open(const QString& target)
{
    if (target.isEmpty())
        return NoSuchFile;
    const Function& opener = installed();
    return opener ? opener(target) : xdgOpen(target);
}

DesktopOpener::Function DesktopOpener::install(Function opener)
{
    Function previous = std::move(installed());
    installed() = std::move(opener);
    return previous;
}

int DesktopOpener::xdgOpen(const QString& target)
{
    // An argument vector and no shell, so nothing in the target is ever read as a command;
    // a target starting with '-' would read as an option, and no caller passes one.
    if (target.startsWith(QLatin1Char('-')))
        return CannotStart;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target}) ? Opened : CannotStart;
}
