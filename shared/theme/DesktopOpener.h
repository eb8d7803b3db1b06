// Hands a document or an address to the desktop's opener; tests install their own in its place.
#pragma once
#include <QString>

#include <functional>

class DesktopOpener {
public:
    // Results of handing a target over. Without a failure callback the desktop opens the target
    // on its own afterwards, so Opened means only that the opener was started.
    enum Result : int { Opened = 0, NoSuchFile = 1, CannotStart = 2, Failed = 3 };

    using Function = std::function<int(const QString& target)>;
    // Told the cause when an open failed.
    using Failure = std::function<void(const QString& cause)>;

    // Opens `target` (an absolute file path or a URL) with the opener in use.
    static int open(const QString& target);
    // The same, and `onFailure` hears of a failure once: before this returns when the opener
    // cannot be started (the result says so), or later on the GUI thread when the desktop's
    // opener ends with a failure. The GUI thread never waits for the opener.
    static int open(const QString& target, Failure onFailure);
    // Puts `opener` in use in place of the desktop's; an empty function restores the desktop's.
    // Returns the one that was in use.
    static Function install(Function opener);
    // The desktop's opener: xdg-open, started detached with the target as its only argument.
    static int xdgOpen(const QString& target);

    // The cause of a result that is not Opened.
    static QString resultCause(int result);
    // The cause told by the desktop opener's exit code, with the last line it wrote to its error
    // output when there is one.
    static QString exitCause(int exitCode, const QString& errorOutput = QString());
};
