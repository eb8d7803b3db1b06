// View File: one version written to <home>/temp/<file name>, ready to be opened by the desktop.
#pragma once
#include "Home.h"
#include "OpenRepository.h"

#include <cstddef>
#include <cstdint>
#include <string>

class VersionViewer {
public:
    enum class Status {
        Ok,
        NotOpen,          // no store is open
        NoVersion,        // no record with that id: the command does nothing
        BadName,          // the stored file name cannot name a file in the temporary folder
        PathTooLong,      // <home>/temp/<file name> is longer than MaxPathBytes
        TempFolderFailed, // <home>/temp is missing and cannot be made, or is not a folder
        ExtractFailed,    // the version could not be written (`error` holds the store's code)
    };

    struct Result {
        Status status = Status::NotOpen;
        std::string path;       // the file written (Ok), or the one that was to be written
        std::string fileName;   // the version's stored file name
        int error = 0;          // store code or errno of the failure
    };

    static constexpr size_t MaxPathBytes = 1023;

    // A stored name can be used in the temporary folder only when it is a plain name: not
    // empty, not "." or "..", and without '/'.
    static bool usableFileName(const std::string& name);

    // Writes version `id` of `repo` to <home>/temp/<its file name>, creating the folder when it
    // is missing. The file is replaced only by a complete copy; on failure an older file of
    // that name stays as it was and must not be opened.
    static Result extract(const OpenRepository& repo, int32_t id, const Home& home);
    // The same into `folder` (made when it is missing).
    static Result extractInto(const OpenRepository& repo, int32_t id, const std::string& folder);

    // The "ERROR!" text for a failed result; empty for Ok and NoVersion.
    static std::string message(const Result& result);
    // The "ERROR!" text when the desktop could not open the extracted file, naming the cause
    // when it is known.
    static std::string openFailedMessage(const std::string& path, const std::string& cause = std::string());
};
