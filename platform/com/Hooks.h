// Process-wide services a host installs and component libraries call: the message box, the
// clipboard and the trace sink. They live in this one shared library so that every loaded
// library reaches the same copy.
#pragma once
#include "Bitmap.h"

#include <cstdarg>
#include <functional>
#include <string>

// Message box flags and answers.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2 };

using MessageBoxHook = std::function<int(const std::string& caption, const std::string& text, unsigned flags)>;
// Installs the host's message box; an empty hook restores the default, which traces the box and
// answers as closing it would (IDCANCEL when it has a Cancel button, else IDOK).
void setMessageBoxHook(MessageBoxHook hook);
// `owner` is the owning window or null; only the host knows windows.
int MessageBox(void* owner, const std::string& text, const std::string& caption, unsigned flags);

// The clipboard. It is opened by one caller at a time; changes need it open.
constexpr unsigned CF_TEXT = 1;
constexpr unsigned CF_BITMAP = 2;
struct ClipboardContent {
    unsigned format = 0;   // 0: empty
    HBITMAP bitmap;        // for CF_BITMAP
    std::string text;      // for CF_TEXT (UTF-8)
};
bool OpenClipboard(void* owner);
bool CloseClipboard();
bool EmptyClipboard();
bool SetClipboardData(unsigned format, HBITMAP bitmap);
bool SetClipboardText(const std::string& text);
// Puts back content read earlier with GetClipboardContent (the clipboard must be open).
bool SetClipboardContent(const ClipboardContent& content);
ClipboardContent GetClipboardContent();
// Called after each change while the lock of the clipboard is not held, so the host can
// mirror it on the desktop's clipboard.
void setClipboardObserver(std::function<void(const ClipboardContent&)> observer);

// The trace sink: component libraries report what they did and what failed but is not shown.
void setTraceSink(std::function<void(const std::string& line)> sink);
void comTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
