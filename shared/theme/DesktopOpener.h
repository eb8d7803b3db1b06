// Hands a document or an address to the desktop's opener; tests install their own in its place.
#pragma once
#include <QString>

#include <functional>

class DesktopOpener {
public:
    // Results of handing a target over. The desktop opens the target on its own afterwards,
    // so Opened means only that the opener was started.
    enum Result : int { Opened = 0, NoSuchFile = 1, CannotStart = 2 };

    using Function = std::function<int(const QString& target)>;

    // Opens `target` (an absolute file path or a URL) with the opener in use.
    static int open(const QString& target);
    // Puts `opener` in use in place of the desktop's; an empty function restores the desktop's.
    // Returns the one that was in use.
    static Function install(Function opener);
    // The desktop's opener: xdg-open, started detached with the target as its only argument.
    static int xdgOpen(const QString& target);
};
