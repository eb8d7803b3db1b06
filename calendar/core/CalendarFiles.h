// Files of the calendar stores: the path a connection string names, whole-file reads, atomic
// writes, and setting a damaged file aside under a new name.
#pragma once
#include "CalendarStore.h"
#include "durable_file.h"

#include <ctime>
#include <string>
#include <vector>

namespace cal {

// The path between the quotes of "Data Source='...'"; empty when there is none.
std::string connection_data_source(const std::string& connection);

bool file_exists(const std::string& path);
// The whole file; a failure names the cause (NotFound for a missing file).
StoreResult read_whole_file(const std::string& path, std::string& out);

// A file written as write_file_atomically writes it, its bytes handed over piece by piece so that
// a large one is never held whole: a work file beside `path` until commit() renames it over
// (FileReplacement of mylib's durable_file.h, which keeps the file's permission bits and, for a
// symbolic link, replaces the file it points at).
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // A writer not committed removes its work file.
    StoreResult open(const std::string& path);
    // Appends to the work file; a failure is kept for commit() to report.
    void write(std::string_view bytes);
    // Flushes the file to disk, renames it over `path` and flushes the folder.
    StoreResult commit();

private:
    std::string m_path;
    FileReplacement m_file;
};

// A regular file read piece by piece, so that a large one is never held whole.
class PieceReader {
public:
    PieceReader() = default;
    ~PieceReader();
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // Opens `path`; a failure names the cause (NotFound for a missing file).
    StoreResult open(const std::string& path);
    // Up to `room` bytes of the file's next piece; 0 at its end, and 0 on a failure, which
    // failure() then names.
    std::size_t read(char* into, std::size_t room);
    const StoreResult& failure() const { return m_failure; }

private:
    std::string m_path;
    int m_fd = -1;
    StoreResult m_failure;
};
// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`, so the
// file is either the old one or the new one whole.
StoreResult write_file_atomically(const std::string& path, const std::string& bytes);

// How old a work file must be to count as left behind whoever made it.
constexpr std::time_t StaleTemporaryAge = kStaleWorkFileAge;
// Removes the work files that interrupted atomic writes left beside `path` (remove_stale_work_files
// of durable_file.h): those of processes that no longer run (or of an earlier process with this
// one's number), and any older than StaleTemporaryAge; no other file. Returns the names removed.
std::vector<std::string> remove_stale_temporaries(const std::string& path, std::time_t now);

// Renames (or, with `copy`, copies) a damaged file to its set-aside name (set_aside_name of
// mylib's set_aside.h: "<path>.bad-<YYYYMMDD-HHMMSS>", with "-2", "-3"... when that is taken) and
// returns that name in `newPath`; the original is never deleted. A copy that an earlier start
// kept of the same bytes is named instead of making another (copy_aside).
StoreResult set_aside(const std::string& path, bool copy, std::string& newPath);

}  // namespace cal
