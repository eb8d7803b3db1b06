// Private helpers of the shared-file routines: whole-file line reading, atomic rewrite and the list lock.
#pragma once
#include "ListAnswers.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace filerules {

// One line of a text file: `raw` as it is on disk, line end included; `text` without its line
// end (the final LF and every CR before it), so LF, CR LF and CR CR LF lines read alike.
struct TextLine {
    std::string raw;
    std::string text;
};

// The whole content of a file (read_regular_file of regular_file.h). 0, or an errno value
// (ENOENT for a missing file; kNotRegularFile for a pipe or a device, which is never read: a
// list or settings file that reads as empty would be taken for one that holds nothing).
int read_file(const std::string& path, std::string& bytes);
// Splits bytes into lines at LF; a last line without LF is kept without a line end.
std::vector<TextLine> split_lines(const std::string& bytes);
// read_file + split_lines.
int read_lines(const std::string& path, std::vector<TextLine>& lines);
// Joins raw lines back into the file's bytes.
std::string join_raw(const std::vector<TextLine>& lines);
// Appends `line` (which carries its own line end) to `bytes`; when the last line of `bytes` has
// no line end, `lineEnd` is put first so that the two lines stay apart.
void append_line(std::string& bytes, const std::string& line, const std::string& lineEnd);
// The same on lines: the new line's `text` is left empty, as only `raw` is written back.
void append_line(std::vector<TextLine>& lines, const std::string& line, const std::string& lineEnd);

// Replaces a file in one step through a work file of a name only this program makes (see
// FileReplacement in durable_file.h): a reader always finds either the old or the new content,
// the file keeps its permission bits, and a symbolic link keeps pointing at the file it names,
// which gets the new bytes. 0, or an errno value (the work file is removed then and `path` is
// unchanged; kNotRegularFile when it names something other than a regular file).
int replace_file(const std::string& path, const std::string& bytes);
// The same for a list, whose work file its format names: the list's name followed by ".tmp",
// beside the list. One that an earlier run left is discarded, never added to. A list that is a
// link has the file it leads to replaced through a work file of the program's own name instead,
// as "<that file>.tmp" may be the user's.
int replace_list(const std::string& path, const std::string& bytes);

// Creates `path` empty when it is missing and leaves whatever is there alone, unopened (a pipe is
// not waited on). 0 or an errno value.
int create_if_missing(const std::string& path);

// The lock file that serialises the writers of a file that is replaced by rename: a lock on the
// file itself would stay on the old inode after the rename, so writers lock "<path>.lck".
std::string lock_path_for(const std::string& path);

// Holds an advisory exclusive lock (flock) on a lock file from construction to destruction.
class FileLock {
public:
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    int error() const { return m_error; }   // 0 when the lock is held, else an errno value

private:
    int m_fd = -1;
    int m_error = 0;
};

// Takes the lock of the list at `path`, reads its lines and hands them to `edit`, which may change
// them and returns the code to give back; when it sets `write`, the list is replaced by the changed
// lines in one step. A missing list reaches `edit` as no lines when `missingIsEmpty`; otherwise 0
// is returned without calling it. -1 when the lock, the read or the replace fails, with errno set
// to the cause (kNotRegularFile of durable_file.h for a list that is no regular file).
int rewrite_list_locked(const std::string& path, bool missingIsEmpty,
                        const std::function<int(std::vector<TextLine>& lines, bool& write)>& edit);
// Drops the lines whose text `drop` matches, under the list's lock. 0 (also for a missing list or
// when no line matched), or -1 with errno set. `dropped`, when given, receives how many lines went.
int remove_lines_locked(const std::string& path, const std::function<bool(const std::string& text)>& drop,
                        size_t* dropped = nullptr);
// Appends `line` (which carries its own line end, `lineEnd`) under the list's lock unless a line
// whose text `present` matches is there already; a missing list is created. 0, kListed when a line
// matched, or -1 with errno set.
int append_line_locked(const std::string& path, const std::string& line, const std::string& lineEnd,
                       const std::function<bool(const std::string& text)>& present);

// The fields of a line split at '|' as strtok does: empty fields are skipped.
std::vector<std::string> split_fields(const std::string& text);
// True when text holds '|', CR or LF, which would break a line of a bar-separated list.
bool has_bar_or_line_break(const std::string& text);
// a + "/" + b, without doubling a trailing '/' of a.
std::string join_path(const std::string& a, const std::string& b);
bool is_folder(const std::string& path);
bool is_regular_file(const std::string& path);

}  // namespace filerules
