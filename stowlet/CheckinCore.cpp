// The check-in of one file: baseline rules, the store append under the revision counter, the watch list.
#include "CheckinCore.h"

#include "BaselineFiles.h"
#include "ConfigIni.h"
#include "RevisionCounter.h"
#include "WatchList.h"
#include "debug_print.h"
#include "mmap_file.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool pathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A watch-list line is "path|time": a path holding a bar or a line end cannot be one.
bool fitsWatchList(const std::string& path)
{
    return path.find_first_of("|\r\n") == std::string::npos;
}

// The open file being checked in, closed and unmapped on every way out.
class SourceFile {
public:
    ~SourceFile()
    {
        if (m_mapped)
            munmap_file(&m_map);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Opens a regular file without blocking on a pipe or device; false when it cannot be read.
    bool open(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            debug_print("_open error %d\n", errno);
            return false;
        }
        if (::fstat(m_fd, &m_stat) != 0 || !S_ISREG(m_stat.st_mode)) {
            debug_print("not a regular file %s\n", path.c_str());
            return false;
        }
        return true;
    }

    int64_t size() const { return static_cast<int64_t>(m_stat.st_size); }
    int64_t mtime() const { return static_cast<int64_t>(m_stat.st_mtime); }

    // Maps the whole file; an empty file needs no mapping.
    bool map(const std::string& path)
    {
        if (size() == 0)
            return true;
        if (!mmap_readonly(&m_map, path.c_str())) {
            debug_print("create mmap file error\n");
            munmap_file(&m_map);
            m_map = mmap_handle{};
            if (!mmap_file(&m_map, path.c_str())) {
                debug_print("mmap twice error\n");
                munmap_file(&m_map);
                return false;
            }
        }
        m_mapped = true;
        // A file that shrank since it was measured cannot give the bytes it claims.
        return static_cast<int64_t>(m_map.h_mapping) >= size();
    }

    const void* data() const { return m_mapped ? m_map.view : nullptr; }

private:
    int m_fd = -1;
    struct stat m_stat {};
    mmap_handle m_map;
    bool m_mapped = false;
};

CheckinResult refusal(CheckinStatus status, const std::string& repository)
{
    CheckinResult result;
    result.status = status;
    result.message = CheckinCore::statusText(status, repository);
    return result;
}

} // namespace

std::string cut_utf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t n = maxBytes;
    // Back off over continuation bytes so the cut falls before a whole character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

CheckinCore::CheckinCore(Home home) : m_home(std::move(home)) {}

std::vector<DataBaseEntry> CheckinCore::dataBases() const
{
    const Settings settings = read_settings(m_home.confFile("config.ini"));
    return LoadDataBaseList(m_home.confFile("database.list"), m_home.data(), DataBaseListFor::Stowlet,
                            settings.show_default_database);
}

std::vector<std::string> CheckinCore::repositories(const std::string& dataBaseFolder, RepositoryKind kind) const
{
    if (dataBaseFolder.empty())
        return {};
    return list_repositories(kind == RepositoryKind::Baseline ? baseline_folder(dataBaseFolder) : dataBaseFolder);
}

int CheckinCore::prepareRevisionCounter() const
{
    int32_t counter = 0;
    return create_global_id(m_home.confFile("globalid"), counter);
}

std::string CheckinCore::statusText(CheckinStatus status, const std::string& repository)
{
    switch (status) {
    case CheckinStatus::Ok: return {};
    case CheckinStatus::NoDataBase: return "No database is selected!";
    case CheckinStatus::NoRepository: return "No repository is selected!";
    case CheckinStatus::BaselineLocked: return "The baseline repository " + repository + " has been locked!";
    case CheckinStatus::NotInBaselineList: return "The file is not in this baseline's pre-defined files list!";
    case CheckinStatus::BaselineListUnreadable: return "The baseline's pre-defined files list cannot be opened!";
    case CheckinStatus::AlreadyInBaseline: return "The file is already in this baseline repository!";
    case CheckinStatus::StoreNotOpened: return "The repository cannot be opened!";
    case CheckinStatus::StoreDamaged: return "The repository is damaged!";
    case CheckinStatus::FileUnreadable: return "The file cannot be read!";
    case CheckinStatus::FileTooLarge: return "The file is too large for this repository!";
    case CheckinStatus::CounterUnreadable: return "The revision counter cannot be read!";
    case CheckinStatus::AppendFailed: return "The file cannot be checked in!";
    }
    return "The file cannot be checked in!";
}

CheckinResult CheckinCore::checkIn(const CheckinRequest& request) const
{
    const std::string& name = request.repository;
    if (request.dataBaseFolder.empty())
        return refusal(CheckinStatus::NoDataBase, name);
    if (name.empty())
        return refusal(CheckinStatus::NoRepository, name);

    const bool baseline = request.kind == RepositoryKind::Baseline;
    const std::string fileName = fileNameOf(request.filePath);
    if (baseline) {
        if (IsBaselineLocked(request.dataBaseFolder, name) == 1)
            return refusal(CheckinStatus::BaselineLocked, name);
        const int listed = IsFileInBaselineList(request.dataBaseFolder, name, fileName);
        if (listed == 0)
            return refusal(CheckinStatus::NotInBaselineList, name);
        if (listed != -2)
            return refusal(CheckinStatus::BaselineListUnreadable, name);
    }

    // The store settles a data file left without its index, or ahead of it, when it opens; what
    // it cannot explain it reports as corrupt, and nothing is appended then.
    const std::string base = repository_base_path(request.dataBaseFolder, request.kind, name);
    auto store = std::make_unique<mylib_dbm>(base.c_str());
    if (!store->is_open()) {
        debug_print("new dbm error\n");
        return refusal(store->open_status() == DBM_ERR_CORRUPT ? CheckinStatus::StoreDamaged
                                                               : CheckinStatus::StoreNotOpened,
                       name);
    }
    dbm_header header;
    if (store->readheader(header) != DBM_OK)
        return refusal(CheckinStatus::StoreDamaged, name);

    if (baseline) {
        std::vector<dbm_record> records;
        if (store->fetchrecord(records) != DBM_OK)
            return refusal(CheckinStatus::StoreNotOpened, name);
        for (const dbm_record& r : records)
            if (fileName == r.fname)
                return refusal(CheckinStatus::AlreadyInBaseline, name);
    }

    SourceFile source;
    if (!source.open(request.filePath))
        return refusal(CheckinStatus::FileUnreadable, name);
    if (static_cast<int64_t>(header.data_size) + source.size() > DBM_MAX_DATA_SIZE)
        return refusal(CheckinStatus::FileTooLarge, name);
    if (!source.map(request.filePath))
        return refusal(CheckinStatus::FileUnreadable, name);

    const std::string memo = cut_utf8(request.memo, CHECKIN_MAX_MEMO);
    CheckinResult result;
    bool appended = false;
    int appendStatus = DBM_OK;
    const int counterStatus = with_revision_counter(m_home.confFile("globalid"), [&](int32_t& revision) {
        appended = true;
        appendStatus = store->appendrecord(source.data(), source.size(), fileName.c_str(), memo.c_str(),
                                           &result.record, revision);
        return appendStatus;
    });
    if (!appended)
        return refusal(CheckinStatus::CounterUnreadable, name);
    if (appendStatus != DBM_OK)
        return refusal(appendStatus == DBM_ERR_TOO_LARGE ? CheckinStatus::FileTooLarge : CheckinStatus::AppendFailed,
                       name);
    if (counterStatus != 0)
        result.warning = "The file was checked in, but the revision counter cannot be written!";
    store->close();

    const std::string listPath = m_home.confFile("watch.list");
    if (!fitsWatchList(request.filePath)) {
        result.watch = WatchOutcome::NotListable;
        return result;
    }
    if (pathExists(listPath)) {
        const int refreshed = refresh_watch_list_entry(listPath, request.filePath, source.mtime());
        if (refreshed < 0)
            result.watch = WatchOutcome::Failed;
        else if (refreshed == 1)
            result.watch = WatchOutcome::Refreshed;
    }
    if (request.addToWatchList && result.watch != WatchOutcome::Failed) {
        const int added = add_to_watch_list(listPath, request.filePath);
        if (added == 0)
            result.watch = WatchOutcome::Added;
        else if (added == -3)
            result.watch = WatchOutcome::NotListable;
        else if (added == -2) {
            if (result.watch != WatchOutcome::Refreshed)
                result.watch = WatchOutcome::AlreadyListed;
        } else
            result.watch = WatchOutcome::Failed;
    }
    if (result.watch == WatchOutcome::Failed && result.warning.empty())
        result.warning = "The file was checked in, but the watch list cannot be written!";
    return result;
}
