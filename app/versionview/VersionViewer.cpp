// Extraction of a version to the temporary folder for viewing.
#include "VersionViewer.h"

#include "TempFolder.h"

bool VersionViewer::usableFileName(const std::string& name)
{
    // Only a plain name stays inside the folder. For example, "a/b" fails on '/', ".." fails by
    // itself, and "notes.txt" passes.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

VersionViewer::Result VersionViewer::extract(const OpenRepository& repo, int32_t id, const Home& home)
{
    // The target folder is the one home.temp() gives.
    return extractInto(repo, id, home.temp());
}

VersionViewer::Result VersionViewer::extractInto(const OpenRepository& repo, int32_t id, const std::string& folder)
{
    Result result;
    // The checks that need no disk access come first, so a bad name or an overlong path never
    // creates the folder.
    if (!repo.isOpen()) {
        result.status = Status::NotOpen;
        return result;
    }
    const dbm_entry* record = repo.find(id);
    if (!record) {
        result.status = Status::NoVersion;
        return result;
    }
    result.fileName = record->fname;
    if (!usableFileName(result.fileName)) {
        result.status = Status::BadName;
        return result;
    }
    // For example, folder "/h/temp" and name "a.txt" give "/h/temp/a.txt"; the byte limit is
    // checked on this full string.
    result.path = folder + "/" + result.fileName;
    if (result.path.size() > MaxPathBytes) {
        result.status = Status::PathTooLong;
        return result;
    }
    // The nonzero code from make_temp_folder is kept in result.error.
    if (int err = make_temp_folder(folder); err != 0) {
        result.status = Status::TempFolderFailed;
        result.error = err;
        return result;
    }
    // The store writes the record's bytes, from start for len, to the full path; a code other than
    // DBM_OK is kept in result.error.
    const int rc = repo.store->extract(result.path.c_str(), record->start, record->len);
    if (rc != DBM_OK) {
        result.status = Status::ExtractFailed;
        result.error = rc;
        return result;
    }
    result.status = Status::Ok;
    return result;
}

std::string VersionViewer::message(const Result& result)
{
    switch (result.status) {
    case Status::Ok:
    case Status::NoVersion:
        return {};
    case Status::NotOpen:
        return "The repository is not open!";
    case Status::BadName:
        return "The file name \"" + result.fileName + "\" cannot be used to view the file!";
    case Status::PathTooLong:
        return "The path of the file to view can't be longer than 1023 characters!";
    case Status::TempFolderFailed: {
        // The folder is recovered by cutting the path at its last '/'. That slash always exists,
        // because the path was built as folder + "/" + name.
        const std::string::size_type slash = result.path.rfind('/');
        return "The temporary folder " + result.path.substr(0, slash) + " cannot be created!";
    }
    case Status::ExtractFailed:
        return "The file cannot be written to " + result.path + "!";
    }
    // Reached only when status holds a value that none of the cases above lists.
    return "The file cannot be viewed!";
}

std::string VersionViewer::openFailedMessage(const std::string& path, const std::string& cause)
{
    // An unknown cause gives the shorter text, with no colon.
    if (cause.empty())
        return "The file " + path + " cannot be opened!";
    return "The file " + path + " cannot be opened: " + cause + "!";
}
