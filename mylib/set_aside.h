// Keeping a file that cannot be read under a new name beside it, so that what replaces it loses
// nothing: "<path>.bad-<YYYYMMDD-HHMMSS>".
#pragma once
#include <ctime>
#include <string>

// "<path>.bad-<YYYYMMDD-HHMMSS>" for `when` in local time, with "-2", "-3"... added while that
// name is taken.
std::string set_aside_name(const std::string& path, std::time_t when);

// What setting a file aside came to.
struct SetAside {
    std::string name;          // the name the file is kept under; empty when it failed
    int error = 0;             // errno of the failure; 0 when it worked
    std::string failed;        // the file the failure concerns: the file itself or the new name
    bool notRegular = false;   // the file to copy is not a regular file (error is EINVAL)

    explicit operator bool() const { return error == 0; }
    // "<failed>: <reason>" for a failure, empty when it worked.
    std::string text() const;
};

// Renames `path` to its set-aside name for now or, with `copy`, copies its bytes and permission
// bits there and leaves it as it is. The new name did not exist before (it is never written over) and is on disk,
// synced with its folder, before this returns; the original is never deleted.
SetAside set_aside(const std::string& path, bool copy);

// A set-aside copy of `path` ("<path>.bad-...") that holds the bytes `path` holds now, so that a
// file found unreadable again is not copied again; empty when there is none.
std::string set_aside_copy_of(const std::string& path);

// Keeps the bytes of `path` aside: names the copy that already holds them (set_aside_copy_of: a
// start cut short after its copy, or the file found unreadable again, leaves no second copy), or
// else makes one as set_aside(path, true) does.
SetAside copy_aside(const std::string& path);
