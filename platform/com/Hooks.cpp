// The process-wide message box, clipboard and trace sink.
#include "Hooks.h"

#include <cstdio>
#include <mutex>

namespace {
// This lock guards the message box hook and the trace sink. The clipboard has its own lock, so the
// two groups never block each other.
std::mutex g_hooksLock;
MessageBoxHook g_messageBox;
std::function<void(const std::string&)> g_trace;

std::mutex g_clipboardLock;
bool g_clipboardOpen = false;
ClipboardContent g_clipboard;
std::function<void(const ClipboardContent&)> g_clipboardObserver;

// The observer and the content are copied under the lock and the observer is called outside it.
// This lets the observer call clipboard functions without deadlocking on the non-recursive mutex.
// What it receives is a snapshot, and a later change may already have replaced it.
void notifyClipboard()
{
    std::function<void(const ClipboardContent&)> observer;
    ClipboardContent content;
    {
        std::lock_guard lock(g_clipboardLock);
        observer = g_clipboardObserver;
        content = g_clipboard;
    }
    if (observer)
        observer(content);
}
}  // namespace

void setMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hooksLock);
    g_messageBox = std::move(hook);
}

// The hook is copied and then called outside the lock, so a hook may itself install hooks. The
// default answer uses the low nibble as the button set: MB_OKCANCEL | MB_ICONQUESTION is 0x21,
// masked to 1, which gives IDCANCEL.
int MessageBox(void*, const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxHook hook;
    {
        std::lock_guard lock(g_hooksLock);
        hook = g_messageBox;
    }
    if (hook)
        return hook(caption, text, flags);
    comTrace("message box \"%s\": %s", caption.c_str(), text.c_str());
    return (flags & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

// Ownership is not recorded: while the clipboard is open, any further open fails until some caller
// closes it.
bool OpenClipboard(void*)
{
    std::lock_guard lock(g_clipboardLock);
    if (g_clipboardOpen)
        return false;
    g_clipboardOpen = true;
    return true;
}

bool CloseClipboard()
{
    std::lock_guard lock(g_clipboardLock);
    if (!g_clipboardOpen)
        return false;
    g_clipboardOpen = false;
    return true;
}

bool EmptyClipboard()
{
    {
        std::lock_guard lock(g_clipboardLock);
        if (!g_clipboardOpen)
            return false;
        // A default-constructed content has format 0, meaning empty.
        g_clipboard = ClipboardContent();
    }
    notifyClipboard();
    return true;
}

bool SetClipboardData(unsigned format, HBITMAP bitmap)
{
    {
        std::lock_guard lock(g_clipboardLock);
        // Only a non-null CF_BITMAP is taken, and only the format and bitmap fields are assigned.
        if (!g_clipboardOpen || format != CF_BITMAP || !bitmap)
            return false;
        g_clipboard.format = format;
        g_clipboard.bitmap = std::move(bitmap);
    }
    notifyClipboard();
    return true;
}

bool SetClipboardText(const std::string& text)
{
    ClipboardContent content;
    content.format = CF_TEXT;
    content.text = text;
    return SetClipboardContent(content);
}

bool SetClipboardContent(const ClipboardContent& content)
{
    {
        std::lock_guard lock(g_clipboardLock);
        // Accepted are format 0 (empty), CF_TEXT, and CF_BITMAP with a bitmap.
        if (!g_clipboardOpen || (content.format == CF_BITMAP && !content.bitmap)
            || (content.format != CF_BITMAP && content.format != CF_TEXT && content.format != 0))
            return false;
        g_clipboard = content;
    }
    notifyClipboard();
    return true;
}

ClipboardContent GetClipboardContent()
{
    std::lock_guard lock(g_clipboardLock);
    return g_clipboard;
}

void setClipboardObserver(std::function<void(const ClipboardContent&)> observer)
{
    std::lock_guard lock(g_clipboardLock);
    g_clipboardObserver = std::move(observer);
}

void setTraceSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(g_hooksLock);
    g_trace = std::move(sink);
}

// Formatting happens only when a sink is installed. A line longer than 2047 characters is cut at
// the buffer.
void comTrace(const char* format, ...)
{
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(g_hooksLock);
        sink = g_trace;
    }
    if (!sink)
        return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    sink(buffer);
}
