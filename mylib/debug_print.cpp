// The trace formatter formats into a bounded buffer and discards the line; nothing is written.
#include "debug_print.h"

#include <Poco/DateTime.h>
#include <cstdio>

void debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debug_vprint(format, args);
    va_end(args);
}

void debug_vprint(const char* format, va_list args)
{
    char buffer[10240 + 1] = {};
    if (format)
        std::vsnprintf(buffer, sizeof buffer, format, args);  // bounded: longer text is cut
    Poco::DateTime now;
    (void)now;
    (void)buffer;
}
