// What a file manager and its context-menu handlers share: the menu being built, the handler
// interfaces and their records.
#pragma once
#include "Bitmap.h"
#include "DataObject.h"
#include "Unknown.h"

#include <cstdint>
#include <string>
#include <vector>

// Query flags.
enum : unsigned { CMF_NORMAL = 0x0, CMF_DEFAULTONLY = 0x1 };
// Command-string requests; the Unicode flag asks for a wide (UTF-16) answer.
enum : unsigned {
    GCS_VERBA = 0x0,
    GCS_HELPTEXTA = 0x1,
    GCS_VALIDATEA = 0x2,
    GCS_UNICODE = 0x4,
    GCS_VERBW = 0x4,
    GCS_HELPTEXTW = 0x5,
    GCS_VALIDATEW = 0x6,
};
enum : unsigned { MF_STRING = 0x0, MF_BYPOSITION = 0x400 };
enum : unsigned { WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C };
enum : unsigned { ODS_SELECTED = 0x1 };

// A popup menu as the handler fills it: items by position.
class Menu {
public:
    struct Item {
        unsigned id = 0;
        std::string text;
        HBITMAP image;          // normal state
        HBITMAP checkedImage;   // check-marked state
    };
    const std::vector<Item>& items() const { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }

    // Inserts before `position` (a position past the end appends). Only string items by
    // position are known here.
    bool insert(unsigned position, unsigned flags, unsigned id, const std::string& text);
    bool setItemBitmaps(unsigned position, unsigned flags, HBITMAP unchecked, HBITMAP checked);

private:
    std::vector<Item> m_items;
};
using HMENU = Menu*;

inline bool InsertMenu(HMENU menu, unsigned position, unsigned flags, unsigned id, const std::string& text)
{
    return menu && menu->insert(position, flags, id, text);
}
inline bool SetMenuItemBitmaps(HMENU menu, unsigned position, unsigned flags, HBITMAP unchecked, HBITMAP checked)
{
    return menu && menu->setItemBitmaps(position, flags, std::move(unchecked), std::move(checked));
}

// The command to run. `lpVerb` is either a text verb or a command offset carried in the
// pointer's low word (see verbFromOffset).
struct CMINVOKECOMMANDINFO {
    uint32_t cbSize = sizeof(CMINVOKECOMMANDINFO);
    uint32_t fMask = 0;
    void* hwnd = nullptr;
    const char* lpVerb = nullptr;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = 1;
};
inline const char* verbFromOffset(unsigned offset)
{
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(offset & 0xFFFFu));
}
inline bool isOffsetVerb(const char* verb)
{
    return (reinterpret_cast<uintptr_t>(verb) >> 16) == 0;
}
inline unsigned offsetOfVerb(const char* verb)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(verb) & 0xFFFFu);
}

struct MEASUREITEMSTRUCT {
    unsigned itemID = 0;
    unsigned itemWidth = 0;
    unsigned itemHeight = 0;
};
struct DRAWITEMSTRUCT {
    unsigned itemID = 0;
    unsigned itemState = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct IShellExtInit : IUnknown {
    static constexpr IID iid = makeGuid("000214E8-0000-0000-C000-000000000046");
    virtual HRESULT Initialize(const void* folder, IDataObject* selection, void* progIdKey) = 0;

protected:
    ~IShellExtInit() = default;
};

struct IContextMenu : IUnknown {
    static constexpr IID iid = makeGuid("000214E4-0000-0000-C000-000000000046");
    // Adds items with ids from `idCmdFirst` up to `idCmdLast` (inclusive) at `indexMenu`;
    // the success code carries the number of ids used.
    virtual HRESULT QueryContextMenu(HMENU menu, unsigned indexMenu, unsigned idCmdFirst, unsigned idCmdLast,
                                     unsigned flags) = 0;
    virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
    // `name` is a char buffer, or a char16_t buffer for the wide requests; `size` in characters.
    virtual HRESULT GetCommandString(uintptr_t idCmd, unsigned type, unsigned* reserved, char* name,
                                     unsigned size) = 0;

protected:
    ~IContextMenu() = default;
};

struct IContextMenu2 : IContextMenu {
    static constexpr IID iid = makeGuid("000214F4-0000-0000-C000-000000000046");
    virtual HRESULT HandleMenuMsg(unsigned msg, uintptr_t wParam, intptr_t lParam) = 0;

protected:
    ~IContextMenu2() = default;
};

struct IContextMenu3 : IContextMenu2 {
    static constexpr IID iid = makeGuid("BCFCE0A0-EC17-11D0-8D10-00A0C90F2719");
    virtual HRESULT HandleMenuMsg2(unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result) = 0;

protected:
    ~IContextMenu3() = default;
};
