// Reading the file-call log and rebuilding what a crash at any point of it would leave on disk.
#include "IoLog.h"

#include "IoLogFormat.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

// Parses records laid out as an iolog_event header, then path_len path bytes, then len payload
// bytes for writes, renames and marks. A file that cannot be opened reads as empty and yields no
// events, and a tail shorter than one header is ignored.
std::vector<IoEvent> read_io_log(const std::string& logPath)
{
    std::ifstream in(logPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<IoEvent> events;
    size_t pos = 0;
    while (pos + sizeof(iolog_event) <= bytes.size()) {
        iolog_event e;
        std::memcpy(&e, bytes.data() + pos, sizeof e);
        pos += sizeof e;
        IoEvent event;
        event.kind = e.kind;
        event.offset = e.offset;
        event.len = e.len;
        event.path = bytes.substr(pos, e.path_len);
        pos += e.path_len;
        // LOST records give a length but no bytes, and create, truncate and sync records carry
        // nothing, so only these three kinds step past a payload.
        const bool carries = e.kind == IOLOG_WRITE || e.kind == IOLOG_RENAME || e.kind == IOLOG_MARK;
        if (carries) {
            event.data = bytes.substr(pos, e.len);
            pos += e.len;
        }
        events.push_back(std::move(event));
    }
    return events;
}

namespace {

// Per path, current is what the process sees and durable is what the last sync fixed; nameDurable
// says whether the name itself would survive a crash.
struct FileState {
    std::string current;
    std::string durable;
    bool nameDurable = true;
};

// Text before the last slash, so "/r/d/f" gives "/r/d" and a name without a slash gives an empty
// string.
std::string parent_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Replays the first cut events over the starting files, tracking both views, then keeps only
// durable bytes under durable names; a cut past the end applies every event.
std::map<std::string, std::string> files_after_crash(const std::map<std::string, std::string>& before,
                                                    const std::vector<IoEvent>& events, size_t cut)
{
    std::map<std::string, FileState> files;
    // Files that existed before the run count as fully on disk.
    for (const auto& [path, bytes] : before)
        files[path] = FileState{bytes, bytes, true};
    for (size_t i = 0; i < cut && i < events.size(); ++i) {
        const IoEvent& e = events[i];
        switch (e.kind) {
        case IOLOG_CREATE:
            // A new or recreated file starts empty, and its name stays off disk until its folder
            // is synced.
            files[e.path] = FileState{{}, {}, false};
            break;
        case IOLOG_WRITE: {
            std::string& bytes = files[e.path].current;
            // A write past the end zero-fills the gap: "abc" written with "xy" at offset 5 becomes
            // "abc\0\0xy".
            const size_t end = static_cast<size_t>(e.offset) + e.data.size();
            if (bytes.size() < end)
                bytes.resize(end, '\0');
            bytes.replace(static_cast<size_t>(e.offset), e.data.size(), e.data);
            break;
        }
        case IOLOG_LOST: {
            // Copied bytes the log could not hold: the file gets a recognisable wrong filler.
            std::string& bytes = files[e.path].current;
            const size_t end = static_cast<size_t>(e.offset) + e.len;
            if (bytes.size() < end)
                bytes.resize(end, '\0');
            std::fill(bytes.begin() + e.offset, bytes.begin() + static_cast<std::ptrdiff_t>(end), '?');
            break;
        }
        case IOLOG_TRUNCATE:
            // offset holds the new length; growing the file pads it with zeros.
            files[e.path].current.resize(static_cast<size_t>(e.offset), '\0');
            break;
        case IOLOG_SYNC: {
            // A path held as a file has its bytes synced; any other path is taken as a folder.
            auto it = files.find(e.path);
            if (it != files.end()) {
                it->second.durable = it->second.current;
            } else {
                // A folder: the names made in it are on disk from now on.
                for (auto& [path, state] : files) {
                    // Only direct children count: syncing "/r/d" makes "/r/d/f" durable but not
                    // "/r/d/e/f".
                    if (parent_of(path) == e.path)
                        state.nameDurable = true;
                }
            }
            break;
        }
        case IOLOG_RENAME: {
            // Taken as done on disk at once, with what the old name had on disk.
            FileState moved = files[e.path];
            files.erase(e.path);
            files[e.data] = moved;
            break;
        }
        default:
            break;
        }
    }
    std::map<std::string, std::string> after;
    for (const auto& [path, state] : files) {
        // A file whose name never reached disk is dropped even if its bytes were synced.
        if (state.nameDurable)
            after[path] = state.durable;
    }
    return after;
}

std::vector<std::string> io_log_environment(const std::string& logPath, const std::string& root)
{
    // The preload entry loads the library; the other two tell it where to log and which paths to
    // watch.
    return {std::string("LD_PRELOAD=") + IOLOG_SHIM_LIBRARY, "IOLOG_FILE=" + logPath, "IOLOG_ROOT=" + root};
}
