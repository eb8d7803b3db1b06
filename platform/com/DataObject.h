// Data transfer between a host and a component: the data object, its formats and the file
// drop list (CF_HDROP) a file manager hands to its context-menu handlers.
#pragma once
#include "ServerModule.h"
#include "Unknown.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr uint16_t CF_HDROP = 15;
enum : uint32_t { DVASPECT_CONTENT = 1 };
enum : uint32_t { TYMED_NULL = 0, TYMED_HGLOBAL = 1 };

struct FORMATETC {
    uint16_t cfFormat = 0;
    void* ptd = nullptr;
    uint32_t dwAspect = DVASPECT_CONTENT;
    int32_t lindex = -1;
    uint32_t tymed = TYMED_HGLOBAL;
};

// A block of bytes handed over by value; the holder of the medium owns its reference.
struct GlobalMemory {
    std::vector<uint8_t> bytes;
};
using HGLOBAL = std::shared_ptr<GlobalMemory>;

struct STGMEDIUM {
    uint32_t tymed = TYMED_NULL;
    HGLOBAL hGlobal;
    IUnknown* pUnkForRelease = nullptr;
};
void ReleaseStgMedium(STGMEDIUM* medium);

struct IDataObject : IUnknown {
    static constexpr IID iid = makeGuid("0000010E-0000-0000-C000-000000000046");
    virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC* format) = 0;

protected:
    ~IDataObject() = default;
};

// The drop list: a 20-byte header (offset of the names, a point, two flags) followed by the
// file names as NUL-terminated byte strings and one more NUL.
HGLOBAL makeDropFiles(const std::vector<std::string>& paths);
// DragQueryFile's two uses: the number of files, and the name at `index` (nullopt when the
// index is out of range or the block is malformed).
unsigned dropFileCount(const HGLOBAL& drop);
std::optional<std::string> dropFileName(const HGLOBAL& drop, unsigned index);

// The data object a host hands over for a selection of files: CF_HDROP in global memory.
class FileDataObject : public ObjectRoot, public IDataObject {
public:
    static ComModule& module() { return hostModule(); }
    // A new object holding `paths`, with one reference for the caller.
    static ComPtr<IDataObject> create(std::vector<std::string> paths);

    void* interfaceFor(const IID& iid) override;
    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(const FORMATETC* format) override;

private:
    std::vector<std::string> m_paths;
};
