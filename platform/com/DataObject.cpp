// Drop lists and the host's file data object.
#include "DataObject.h"

#include <cstring>

namespace {
// Only two header fields are read here: the names offset at byte 0 and the wide flag at byte 16;
// `makeDropFiles` fills just the offset and leaves the other header bytes zero.
constexpr size_t HeaderSize = 20;

// Little-endian read, so the bytes 14 00 00 00 give 20. The caller must make sure that `at + 3`
// lies inside `b`.
uint32_t readU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Writes `v` little-endian into bytes that must already exist, which is why `makeDropFiles` sizes
// the header before calling it.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The names of a drop list; nullopt when the block is malformed anywhere. Wide names are not
// produced here and are refused.
std::optional<std::vector<std::string>> dropNames(const HGLOBAL& drop)
{
    // 21 bytes is the smallest valid block: the header plus the closing NUL of an empty list. Such
    // a block parses to zero names.
    if (!drop || drop->bytes.size() < HeaderSize + 1)
        return std::nullopt;
    const auto& b = drop->bytes;
    const uint32_t offset = readU32(b, 0);
    const uint32_t wide = readU32(b, 16);
    // The offset must point past the header and inside the block, so the name walk below starts on
    // real bytes.
    if (wide != 0 || offset < HeaderSize || offset >= b.size())
        return std::nullopt;
    std::vector<std::string> names;
    size_t at = offset;
    for (;;) {
        if (at >= b.size())
            return std::nullopt;   // no closing empty name
        const auto* start = b.data() + at;
        // The search is bounded by the bytes that remain, so a name with no NUL makes the whole
        // block malformed instead of running off the end.
        const void* end = std::memchr(start, 0, b.size() - at);
        if (!end)
            return std::nullopt;
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - start);
        // An empty name ends the list.
        if (length == 0)
            return names;
        names.emplace_back(reinterpret_cast<const char*>(start), length);
        // Steps over the name and its NUL. For "a\0bc\0\0" the walk visits 20, 22 and then 25,
        // where the empty name stops it.
        at += length + 1;
    }
}

// `dwAspect` and `tymed` are tested as bit masks, so a request that offers several media is
// accepted as long as HGLOBAL is among them. `lindex` must be -1, meaning the whole data.
bool isDropRequest(const FORMATETC* format)
{
    return format->cfFormat == CF_HDROP && (format->dwAspect & DVASPECT_CONTENT) && format->lindex == -1
        && (format->tymed & TYMED_HGLOBAL);
}
}  // namespace

// Drops the block reference and releases `pUnkForRelease` once, then clears both it and `tymed`,
// so a second call on the same medium does nothing more.
void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    medium->hGlobal.reset();
    if (medium->pUnkForRelease)
        medium->pUnkForRelease->Release();
    medium->pUnkForRelease = nullptr;
    medium->tymed = TYMED_NULL;
}

// For {"a", "bc"} this builds 20 header bytes, then "a\0bc\0" and a final NUL, 26 bytes in all.
// The wide flag stays 0, which `dropNames` requires.
HGLOBAL makeDropFiles(const std::vector<std::string>& paths)
{
    auto block = std::make_shared<GlobalMemory>();
    block->bytes.assign(HeaderSize, 0);
    putU32(block->bytes, 0, HeaderSize);
    for (const std::string& path : paths) {
        block->bytes.insert(block->bytes.end(), path.begin(), path.end());
        block->bytes.push_back(0);
    }
    block->bytes.push_back(0);
    return block;
}

// Gives 0 both for an empty list and for a malformed block.
unsigned dropFileCount(const HGLOBAL& drop)
{
    const auto names = dropNames(drop);
    return names ? static_cast<unsigned>(names->size()) : 0;
}

// Every call parses the whole block again.
std::optional<std::string> dropFileName(const HGLOBAL& drop, unsigned index)
{
    const auto names = dropNames(drop);
    if (!names || index >= names->size())
        return std::nullopt;
    return (*names)[index];
}

// The paths are stored only when creation reports success.
ComPtr<IDataObject> FileDataObject::create(std::vector<std::string> paths)
{
    ComPtr<IDataObject> object;
    if (SUCCEEDED(createComObject<FileDataObject>(nullptr, IDataObject::iid, object.putVoid())))
        static_cast<FileDataObject*>(object.get())->m_paths = std::move(paths);
    return object;
}

void* FileDataObject::interfaceFor(const IID& iid)
{
    if (iid == IDataObject::iid)
        return static_cast<IDataObject*>(this);
    return nullptr;
}

HRESULT FileDataObject::QueryGetData(const FORMATETC* format)
{
    if (!format)
        return E_INVALIDARG;
    return isDropRequest(format) ? S_OK : DV_E_FORMATETC;
}

// The medium is cleared before the format check, so a refused request leaves it empty. Each
// successful call builds a new block from `m_paths`.
HRESULT FileDataObject::GetData(const FORMATETC* format, STGMEDIUM* medium)
{
    if (!format || !medium)
        return E_INVALIDARG;
    *medium = STGMEDIUM();
    if (!isDropRequest(format))
        return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = makeDropFiles(m_paths);
    return S_OK;
}
