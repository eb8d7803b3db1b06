// Bringing written bytes and new or renamed names to stable storage, and rewriting a file in one step.
#pragma once
#include <cerrno>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Syncs a file's written bytes and its size (fdatasync); false with errno set when they may not
// be on disk. A file system that cannot sync at all (EINVAL) has nothing more durable to offer
// and is not an error.
bool sync_file(int fd);
// Syncs a file's bytes and all that stat shows of it, its permission bits too (fsync); false with
// errno set. A file system that cannot sync at all (EINVAL) is not an error, as for sync_file.
bool sync_whole_file(int fd);
// Writes all `size` bytes, going on after a signal or a short write; false with errno set.
bool write_all(int fd, const char* data, std::size_t size);
// Syncs the folder that holds names created or renamed in it, so they survive a crash; false
// with errno set. A folder the file system refuses to sync counts as synced.
bool sync_folder(const std::string& folder);
// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path);

// The code a replacement is refused with when the file it would replace exists and is not a
// regular file (a device, a pipe, a socket): renaming over it would put a file in the place of,
// say, a device of the system's. Its strerror text speaks only of an operation not supported;
// replacement_error_text() names the cause.
constexpr int kNotRegularFile = ENOTSUP;
// What a failure of a replacement, or of a read refused for the same reason, says in a message:
// "not a regular file" for kNotRegularFile, the system's text of any other errno value.
std::string replacement_error_text(int error);
// Whether a file of type `mode` (a stat's st_mode) may be replaced by a rename: 0 for a regular
// file, EISDIR for a folder, kNotRegularFile for anything else.
int replaceable_type(mode_t mode);
// Gives a work file the permission bits `bits` of the file it is to replace. 0, or an errno
// value; a file system that keeps no bits of its own is not an error when the file has them.
int take_permission_bits(int fd, mode_t bits);

// A file's bytes replaced in one step: they go to a work file in the folder of the file they
// replace, reach the disk and are renamed over it, so a reader finds the old bytes or the new ones
// whole. What the user set on the file stays: the work file takes the permission bits of the file
// it replaces (a new file gets what a plain create gives: 0666 less the umask), and a path that is
// a symbolic link, or a chain of them, has the file it ends at replaced while the links stay. Only
// a regular file is replaced: anything else at the name is refused (see replaceable_type) and
// left as it is.
//
// The work file is ".<name>.tessaly-<pid>-<six letters or digits>" beside that file, a name only
// this program makes, so removing one left behind can never take a file of the user's. Where the
// whole would not fit the folder's longest name for every process number, <name> is cut short
// (after a whole character, when the name is UTF-8), so a long name saves in every run alike.
// A format that names its own work file beside the file (a list's "<list>.tmp") passes that
// suffix instead; it is used only when the path is not a link, as beside the file a link leads
// to that name may be the user's.
class FileReplacement {
public:
    FileReplacement() = default;
    // A replacement not committed removes its work file; the file stays as it was.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts replacing `path`: finds the file it names and creates the work file. 0, or an errno
    // value (kNotRegularFile or EISDIR when what is there is not a regular file). With
    // `documentedWorkSuffix` and a path that is not a link, the work file is the file's name
    // followed by the suffix; one an earlier run left there is discarded, never added to.
    int open(const std::string& path, const char* documentedWorkSuffix = nullptr);
    // Appends to the work file; the first failure is kept for commit() to return.
    void write(std::string_view bytes);
    // Syncs the work file, renames it over the file and syncs the folder. 0, or an errno value
    // (the work file is gone then and the file unchanged; kNotRegularFile or EISDIR when what is
    // at the name by now is not a regular file).
    int commit();

    // The file that is replaced: `path` with its symbolic links followed.
    const std::string& target() const { return m_target; }

private:
    void discard();

    std::string m_target;
    std::string m_work;
    int m_fd = -1;
    int m_error = 0;
};

// FileReplacement in one call: replaces the bytes of the file `path` names. 0, or an errno value.
int replace_file_bytes(const std::string& path, std::string_view bytes, const char* documentedWorkSuffix = nullptr);

// How old a work file must be to count as left behind whoever made it: a rewrite finishes within
// seconds, and a process number may be reused.
constexpr std::time_t kStaleWorkFileAge = 10 * 60;
// Removes the work files that rewrites of `path` cut short left beside the file it names: only
// the names FileReplacement gives, and of those only the ones of processes that no longer run (or
// of an earlier process with this one's number) and the ones older than kStaleWorkFileAge.
// Returns the names removed.
std::vector<std::string> remove_stale_work_files(const std::string& path, std::time_t now);
