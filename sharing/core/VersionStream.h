// The bytes of one stored version, read in pieces from the store's data file while it is sent.
#pragma once
#include "mylib_dbm.h"

#include <cstdint>
#include <string>

class VersionStream {
public:
    // Opens <base>.cag for reading; ok() is false (with `error()` as errno, or EINVAL for a record
    // that reaches past the end of the file) when the version cannot be read.
    VersionStream(const std::string& storeBase, const dbm_entry& record);
    ~VersionStream();
    VersionStream(const VersionStream&) = delete;
    VersionStream& operator=(const VersionStream&) = delete;

    bool ok() const { return m_fd >= 0; }
    int error() const { return m_error; }
    int32_t length() const { return m_length; }

    // `size` bytes at `offset` within the version; 0 or an error number. Safe on any one thread.
    int read(int64_t offset, char* buffer, int size) const;

private:
    int m_fd = -1;
    int m_error = 0;
    int64_t m_start = 0;
    int32_t m_length = 0;
};
