// The trace formatter: every internal failure is formatted here and then discarded.
#pragma once
#include <cstdarg>

void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debug_vprint(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
