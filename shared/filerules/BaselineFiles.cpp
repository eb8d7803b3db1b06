// The pre-defined list and the lock marker of a baseline repository.
#include "BaselineFiles.h"

#include "TextFile.h"
#include "debug_print.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using filerules::TextLine;

// What the other platform's text-mode writer puts on disk for "\r\n".
constexpr const char* BASELINE_LINE_END = "\r\r\n";

// A name that keeps the list and lock inside the baseline folder.
bool usable(const std::string& dbFolder, const std::string& repo)
{
    // The name must be a single path component other than "." or "..", so the list and lock stay
    // directly in the baseline folder. An embedded NUL is refused because c_str() would cut the
    // path short at it.
    return !dbFolder.empty() && !repo.empty() && repo != "." && repo != ".." &&
           repo.find('/') == std::string::npos && repo.find('\0') == std::string::npos;
}

}  // namespace

std::string baseline_folder(const std::string& dbFolder)
{
    return filerules::join_path(dbFolder, "baseline");
}

std::string baseline_list_path(const std::string& dbFolder, const std::string& repo)
{
    return baseline_folder(dbFolder) + "/" + repo + ".list";
}

std::string baseline_lock_path(const std::string& dbFolder, const std::string& repo)
{
    return baseline_folder(dbFolder) + "/" + repo + ".lock";
}

std::string baseline_list_lock_path(const std::string& dbFolder, const std::string& repo)
{
    return filerules::lock_path_for(baseline_list_path(dbFolder, repo));
}

std::string file_stem(const std::string& fileName)
{
    // Only '/' separates folders, and only the last dot starts the extension. For example,
    // "docs/plan.v2.txt" gives "plan.v2", "README" gives "README" and ".profile" gives "".
    size_t slash = fileName.rfind('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int AppendToBaselineList(const std::string& listPath, const std::string& fileName)
{
    const std::string stem = file_stem(fileName);
    // -3 for a stem that is empty or holds a line break, since such a stem could not be stored as
    // a single line of the list.
    if (stem.empty() || stem.find_first_of("\r\n") != std::string::npos)
        return -3;

    // The stem is written with the three-byte line ending, and the same ending is passed to the
    // helper. The predicate compares each existing line's text with the stem exactly.
    return filerules::append_line_locked(listPath, stem + BASELINE_LINE_END, BASELINE_LINE_END,
                                         [&](const std::string& text) { return text == stem; });
}

int RemoveFromBaselineList(const std::string& listPath, const std::string& stem)
{
    // An empty stem returns at once and leaves the file untouched.
    if (stem.empty())
        return 0;   // no entry is empty
    return filerules::remove_lines_locked(listPath, [&](const std::string& text) { return text == stem; });
}

std::vector<std::string> read_baseline_list(const std::string& listPath)
{
    std::vector<std::string> stems;
    std::vector<TextLine> lines;
    // Any read failure, including a missing file, yields an empty list. Blank lines are skipped
    // below.
    if (filerules::read_lines(listPath, lines) != 0)
        return stems;
    for (const TextLine& line : lines) {
        if (!line.text.empty())
            stems.push_back(line.text);
    }
    return stems;
}

int IsFileInBaselineList(const std::string& dbFolder, const std::string& repo, const std::string& fileName)
{
    if (!usable(dbFolder, repo))
        return -1;
    const std::string listPath = baseline_list_path(dbFolder, repo);
    std::vector<TextLine> lines;
    int rc = filerules::read_lines(listPath, lines);
    // Only ENOENT is recovered from. If creating the file then fails, rc stays nonzero and the
    // call gives -1.
    if (rc == ENOENT) {
        // A missing list is an empty one, and is left behind as such.
        rc = filerules::create_if_missing(listPath);
        lines.clear();
    }
    if (rc != 0) {
        debug_print("open idx errno is %d\n", rc);
        return -1;
    }
    const std::string stem = file_stem(fileName);
    // An empty stem never counts as listed, even when the list holds blank lines.
    if (stem.empty())
        return 0;
    for (const TextLine& line : lines) {
        // The comparison is case sensitive and ignores the folder and extension. For example,
        // "in/Plan.doc" matches the line "Plan" but not "plan".
        if (line.text == stem)
            return kListed;
    }
    return 0;
}

int LockBaseline(const std::string& dbFolder, const std::string& repo)
{
    // EINVAL for an unusable name; otherwise an errno-style code from creating the marker file.
    if (!usable(dbFolder, repo))
        return EINVAL;
    int rc = filerules::create_if_missing(baseline_lock_path(dbFolder, repo));
    if (rc != 0)
        debug_print("open idx errno is %d\n", rc);
    return rc;
}

int UnlockBaseline(const std::string& dbFolder, const std::string& repo)
{
    if (!usable(dbFolder, repo))
        return EINVAL;
    // A marker that is already absent counts as success, so unlocking twice returns 0.
    if (::unlink(baseline_lock_path(dbFolder, repo).c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

int IsBaselineLocked(const std::string& dbFolder, const std::string& repo)
{
    // An unusable name reports unlocked here; admit_to_baseline still refuses it, as the list
    // check then fails.
    if (!usable(dbFolder, repo))
        return 0;
    struct stat st;
    if (::stat(baseline_lock_path(dbFolder, repo).c_str(), &st) == 0)
        return 1;
    // Only a marker that is surely absent unlocks; a folder that cannot be searched keeps it locked.
    return (errno == ENOENT || errno == ENOTDIR) ? 0 : 1;
}
