// Checking a file into the open repository: refusals, the append under the counter lock, the watch list.
#include "VersionCheckIn.h"

#include "BaselineFiles.h"
#include "RevisionCounter.h"
#include "WatchList.h"
#include "debug_print.h"
#include "mmap_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool pathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A watch-list line is "path|time": a path holding a bar or a line end cannot be one.
bool fitsWatchList(const std::string& path)
{
    return path.find_first_of("|\r\n") == std::string::npos;
}

}  // namespace

// The file being checked in: open from prepare() to the end, mapped only for the append.
class VersionCheckIn::Source {
public:
    ~Source()
    {
        unmap();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Opens without blocking on a pipe or device; false when it is no readable regular file.
    bool open(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            debug_print("VersionCheckIn: _open error %d\n", errno);
            return false;
        }
        if (!refresh() || !S_ISREG(m_stat.st_mode)) {
            debug_print("VersionCheckIn: %s is not a regular file\n", path.c_str());
            return false;
        }
        return true;
    }

    // The file may have changed while the memo was typed: its size and time are read again.
    bool refresh() { return ::fstat(m_fd, &m_stat) == 0; }

    int64_t size() const { return static_cast<int64_t>(m_stat.st_size); }
    int64_t mtime() const { return static_cast<int64_t>(m_stat.st_mtime); }

    // Maps the whole file; an empty file needs no mapping and gives no bytes.
    bool map(const std::string& path)
    {
        unmap();
        if (size() == 0)
            return true;
        if (!mmap_readonly(&m_map, path.c_str())) {
            munmap_file(&m_map);
            m_map = mmap_handle{};
            if (!mmap_file(&m_map, path.c_str())) {
                debug_print("create mmap file error\n");
                munmap_file(&m_map);
                m_map = mmap_handle{};
                return false;
            }
        }
        m_mapped = true;
        return true;
    }

    const void* data() const { return m_mapped ? m_map.view : nullptr; }
    // The bytes the mapping holds: the whole file as it is now.
    int64_t mappedSize() const { return m_mapped ? static_cast<int64_t>(m_map.h_mapping) : 0; }

private:
    void unmap()
    {
        if (m_mapped)
            munmap_file(&m_map);
        m_map = mmap_handle{};
        m_mapped = false;
    }

    int m_fd = -1;
    struct stat m_stat {};
    mmap_handle m_map;
    bool m_mapped = false;
};

size_t path_characters(const std::string& utf8)
{
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string cut_at_character(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t n = maxBytes;
    // Back off over continuation bytes so the cut falls before a whole character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

VersionCheckIn::VersionCheckIn(Home home, OpenRepository& repository)
    : m_home(std::move(home)), m_repository(repository)
{
}

VersionCheckIn::~VersionCheckIn() = default;

AddStatus VersionCheckIn::checkRepository(const OpenRepository& repository)
{
    if (!repository.store || repository.name.empty())
        return AddStatus::NoRepository;
    if (!repository.isOpen())
        return AddStatus::StoreNotOpen;
    if (repository.isBaseline() && IsBaselineLocked(repository.dbFolder, repository.name) == 1)
        return AddStatus::BaselineLocked;
    return AddStatus::Ok;
}

AddStatus VersionCheckIn::prepare(const std::string& path)
{
    m_source.reset();
    m_path = path;
    m_fileName = fileNameOf(path);
    if (path.empty())
        return AddStatus::EmptyPath;
    if (path_characters(path) > MAX_CHECKIN_PATH)
        return AddStatus::PathTooLong;
    if (const AddStatus open = checkRepository(m_repository); open != AddStatus::Ok)
        return open;
    if (m_fileName.empty())
        return AddStatus::FileUnreadable;

    if (m_repository.isBaseline()) {
        const int listed = IsFileInBaselineList(m_repository.dbFolder, m_repository.name, m_fileName);
        if (listed == 0)
            return AddStatus::NotInBaselineList;
        if (listed != -2)
            return AddStatus::BaselineListUnreadable;
        for (const dbm_record& r : m_repository.records)
            if (m_fileName == r.fname)
                return AddStatus::AlreadyInBaseline;
    }

    auto source = std::make_unique<Source>();
    if (!source->open(path))
        return AddStatus::FileUnreadable;
    dbm_header header;
    if (m_repository.store->readheader(header) != DBM_OK)
        return AddStatus::StoreNotOpen;
    if (source->size() > DBM_MAX_DATA_SIZE - static_cast<int64_t>(header.data_size))
        return AddStatus::FileTooLarge;
    m_source = std::move(source);
    return AddStatus::Ok;
}

AddResult VersionCheckIn::commit(const std::string& memo, bool addToWatchList, bool refetch)
{
    AddResult result;
    if (!m_source) {
        result.status = AddStatus::FileUnreadable;
        return result;
    }
    if (const AddStatus open = checkRepository(m_repository); open != AddStatus::Ok) {
        result.status = open;
        return result;
    }
    if (!m_source->refresh() || !m_source->map(m_path)) {
        result.status = AddStatus::FileUnreadable;
        return result;
    }

    const std::string storedMemo = cut_at_character(memo, MAX_MEMO_BYTES);
    bool appended = false;
    int appendStatus = DBM_OK;
    const int counterStatus =
        with_revision_counter(m_home.confFile("globalid"), [&](int32_t& revision) {
            appended = true;
            appendStatus = m_repository.store->appendrecord(m_source->data(), m_source->mappedSize(),
                                                            m_fileName.c_str(), storedMemo.c_str(),
                                                            &result.record, revision);
            result.nextRevision = revision;
            return appendStatus;
        });
    if (!appended) {
        result.status = AddStatus::CounterUnreadable;
        return result;
    }
    if (appendStatus != DBM_OK) {
        result.status = appendStatus == DBM_ERR_TOO_LARGE ? AddStatus::FileTooLarge : AddStatus::AppendFailed;
        return result;
    }
    result.counterNotWritten = counterStatus != 0;

    const std::string listPath = m_home.confFile("watch.list");
    if (!fitsWatchList(m_path)) {
        if (addToWatchList)
            result.watch = WatchUpkeep::NotListable;
    } else {
        if (pathExists(listPath)) {
            const int refreshed = refresh_watch_list_entry(listPath, m_path, m_source->mtime());
            if (refreshed < 0)
                result.watch = WatchUpkeep::Failed;
            else if (refreshed == 1)
                result.watch = WatchUpkeep::Refreshed;
        }
        if (addToWatchList && result.watch != WatchUpkeep::Failed) {
            const int added = add_to_watch_list(listPath, m_path);
            if (added == 0)
                result.watch = WatchUpkeep::Added;
            else if (added == -3)
                result.watch = WatchUpkeep::NotListable;
            else if (added == -2) {
                if (result.watch != WatchUpkeep::Refreshed)
                    result.watch = WatchUpkeep::AlreadyListed;
            } else
                result.watch = WatchUpkeep::Failed;
        }
    }

    if (refetch) {
        std::vector<dbm_record> records;
        if (m_repository.store->fetchrecord(records) == DBM_OK)
            m_repository.records = std::move(records);
        else {
            // The version is stored: it is shown even though the others could not be read again.
            result.recordsUnreadable = true;
            m_repository.records.push_back(result.record);
        }
    }
    m_source.reset();
    return result;
}

std::string VersionCheckIn::message(AddStatus status, const std::string& path, bool named,
                                    const std::string& repository)
{
    // The named form puts the path after "The file "; the single form leaves it out.
    const std::string file = named ? "The file " + path : std::string("The file");
    switch (status) {
    case AddStatus::Ok:
    case AddStatus::NoRepository:
    case AddStatus::EmptyPath:
        return {};
    case AddStatus::StoreNotOpen:
        return "The repository cannot be opened!";
    case AddStatus::PathTooLong:
        return named ? "The length of checking file " + path + " path can't be larger than 900 characters!"
                     : std::string("The length of checking file's path can't be larger than 900 characters!");
    case AddStatus::BaselineLocked:
        return "The baseline repository " + repository + " has been locked!";
    case AddStatus::NotInBaselineList:
        return file + " is not in this baseline's pre-defined files list!";
    case AddStatus::BaselineListUnreadable:
        return "The baseline's pre-defined files list cannot be opened!";
    case AddStatus::AlreadyInBaseline:
        return file + " is already in this baseline repository!";
    case AddStatus::FileUnreadable:
        return file + " cannot be read!";
    case AddStatus::FileTooLarge:
        return file + " is too large for this repository!";
    case AddStatus::CounterUnreadable:
        return "The revision counter cannot be read!";
    case AddStatus::AppendFailed:
        return file + " cannot be checked in!";
    }
    return file + " cannot be checked in!";
}

std::string VersionCheckIn::warning(const AddResult& result)
{
    if (!result.ok())
        return {};
    std::string text;
    auto add = [&text](const char* line) {
        if (!text.empty())
            text += "\n";
        text += line;
    };
    if (result.counterNotWritten)
        add("The file was checked in, but the revision counter cannot be written!");
    if (result.watch == WatchUpkeep::Failed)
        add("The file was checked in, but the watch list cannot be written!");
    if (result.recordsUnreadable)
        add("The file was checked in, but the repository cannot be read again!");
    return text;
}
