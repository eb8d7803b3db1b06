// The context-menu handler: reads the selection, adds its two items, starts the programs.
#include "CFennimo.h"

#include "Hooks.h"
#include "Launcher.h"
#include "RiloShellEXResources.h"

#include <algorithm>
#include <cstring>

namespace {
// The item texts are what InsertMenu shows; the help texts are what GetCommandString copies out,
// and for GCS_HELPTEXTW they are widened one char at a time. That widening gives the right text
// only for plain ASCII like these.
constexpr const char* OpenItemText = "Open Tessaly...";
constexpr const char* SubmitItemText = "Check into Quillet";
constexpr const char* OpenHelpText = "Open Tessaly";
constexpr const char* SubmitHelpText = "Check File into Tessaly";
// These offsets are an item's distance from idCmdFirst. QueryContextMenu gives Open idCmdFirst + 0
// and Submit idCmdFirst + 1, and InvokeCommand and GetCommandString get the offsets back, not the
// menu ids.
constexpr unsigned OffsetOpen = 0;
constexpr unsigned OffsetSubmit = 1;
constexpr unsigned ItemCount = 2;
// MeasureItem caps each side of the image at 16 and adds 4. A 32 by 32 bitmap measures 20 by 20,
// and a null one measures 4 by 4.
constexpr int ImageSizeLimit = 16;
constexpr int ItemMargin = 4;
constexpr intptr_t TRUE_RESULT = 1;

// Copies at most size - 1 characters and the terminator.
template <class Char>
void copyCut(Char* target, unsigned size, const std::basic_string<Char>& text)
{
    // size - 1 needs size of at least 1, so both callers reject 0 first; 0 would wrap to the
    // largest unsigned. For example, "Open Tessaly" into a buffer of size 5 copies "Open" and
    // writes the terminator at index 4.
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), n, target);
    target[n] = Char();
}
}  // namespace

void* CFennimo::interfaceFor(const IID& iid)
{
    // Every id this handler knows maps to a base of this object; any other id gets null.
    if (iid == IFennimo::iid || iid == IDispatch::iid)
        return static_cast<IFennimo*>(this);
    if (iid == IShellExtInit::iid)
        return static_cast<IShellExtInit*>(this);
    // All three context-menu ids are answered with the IContextMenu3 base, the one interface this
    // class implements for them.
    if (iid == IContextMenu::iid || iid == IContextMenu2::iid || iid == IContextMenu3::iid)
        return static_cast<IContextMenu3*>(this);
    return nullptr;
}

// A null selection leaves the count at zero and still loads the images, so QueryContextMenu later
// adds no items.
HRESULT CFennimo::Initialize(const void*, IDataObject* selection, void*)
{
    // Each call describes a new selection: nothing of an earlier one may carry over.
    m_pSelection = nullptr;
    m_szFile.clear();
    m_nSelectedFiles = 0;
    if (selection) {
        m_pSelection = ComPtr<IDataObject>(selection);
        // This asks for the dropped-file list (CF_HDROP) as a global-memory handle, covering all
        // items (lindex -1).
        FORMATETC format;
        format.cfFormat = CF_HDROP;
        format.dwAspect = DVASPECT_CONTENT;
        format.lindex = -1;
        format.tymed = TYMED_HGLOBAL;
        STGMEDIUM medium;
        if (SUCCEEDED(selection->GetData(&format, &medium)) && medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            // Only a single-file selection keeps its path. If reading the name fails, m_szFile
            // stays empty and Submit later starts nothing.
            m_nSelectedFiles = static_cast<int>(dropFileCount(medium.hGlobal));
            if (m_nSelectedFiles == 1)
                m_szFile = dropFileName(medium.hGlobal, 0).value_or(std::string());
            // The medium is released before either return, so the handle is never kept past this
            // call.
            ReleaseStgMedium(&medium);
            // Selections of zero or several files return here without images. When GetData fails,
            // control instead falls through to loadImages with a count of zero.
            if (m_nSelectedFiles != 1)
                return S_OK;
        }
    }
    loadImages();
    return S_OK;
}

void CFennimo::loadImages()
{
    // loadLibraryBitmap returns null for IDB_OPEN_OWNERDRAW, because its table holds only
    // IDB_SUBMIT and IDB_OPEN. The others come from function-local statics, so repeated Initialize
    // calls get the same handles rather than new bitmaps.
    m_bmpOpen = loadLibraryBitmap(IDB_OPEN_OWNERDRAW);
    m_bmpSubmit = loadLibraryBitmap(IDB_SUBMIT);
    m_hbmOpen = loadLibraryBitmap(IDB_OPEN);
    m_hbmSubmit = loadLibraryBitmap(IDB_SUBMIT);
}

HRESULT CFennimo::QueryContextMenu(HMENU menu, unsigned indexMenu, unsigned idCmdFirst, unsigned idCmdLast,
                                   unsigned flags)
{
    if (!menu)
        return E_INVALIDARG;
    // With CMF_DEFAULTONLY the host wants only a default item, so none is added and zero ids are
    // reported.
    if (m_nSelectedFiles != 1 || (flags & CMF_DEFAULTONLY))
        return successCode(0);
    // Both ids must lie within the range the file manager offers.
    if (idCmdLast < idCmdFirst || idCmdLast - idCmdFirst < ItemCount - 1)
        return successCode(0);
    m_idCmdOpen = idCmdFirst;
    m_idCmdFirst = idCmdFirst;
    // Inserting at indexMenu and then at indexMenu + 1 puts Open directly above Submit.
    InsertMenu(menu, indexMenu, MF_STRING | MF_BYPOSITION, idCmdFirst, OpenItemText);
    SetMenuItemBitmaps(menu, indexMenu, MF_BYPOSITION, m_hbmOpen, nullptr);
    InsertMenu(menu, indexMenu + 1, MF_STRING | MF_BYPOSITION, idCmdFirst + 1, SubmitItemText);
    SetMenuItemBitmaps(menu, indexMenu + 1, MF_BYPOSITION, m_hbmSubmit, nullptr);
    m_idCmdSubmit = idCmdFirst + 1;
    return successCode(ItemCount);
}

HRESULT CFennimo::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    if (!info)
        return E_INVALIDARG;
    // Only numeric offsets are accepted. String verbs are refused, since GetCommandString hands
    // out no verb names.
    if (!isOffsetVerb(info->lpVerb))
        return E_INVALIDARG;
    const unsigned offset = offsetOfVerb(info->lpVerb);
    if (offset != OffsetOpen && offset != OffsetSubmit)
        return E_INVALIDARG;
    // The starters read FENNIMO_HOME and start nothing unless it names a folder.
    int rc = 0;
    // Open needs no file. Submit needs the path kept by Initialize; with an empty path rc stays 0
    // and nothing is traced.
    if (offset == OffsetOpen)
        rc = StartQuilletFromEnvironment();
    else if (!m_szFile.empty())
        rc = StartStowletFromEnvironment(m_szFile);
    if (rc != 0)
        comTrace("RiloShellEX: command %u started nothing (error %d)", offset, rc);
    // The host gets success even when nothing started; the failure only goes to the trace.
    return S_OK;
}

HRESULT CFennimo::GetCommandString(uintptr_t idCmd, unsigned type, unsigned*, char* name, unsigned size)
{
    // idCmd is an offset here, compared against 0 and 1, not the menu id chosen in
    // QueryContextMenu.
    if (idCmd != OffsetOpen && idCmd != OffsetSubmit)
        return E_INVALIDARG;
    const std::string text = idCmd == OffsetOpen ? OpenHelpText : SubmitHelpText;
    switch (type) {
    case GCS_HELPTEXTA:
        if (!name || size == 0)
            return E_INVALIDARG;
        copyCut(name, size, text);
        return S_OK;
    case GCS_HELPTEXTW:
        if (!name || size == 0)
            return E_INVALIDARG;
        copyCut(reinterpret_cast<char16_t*>(name), size, std::u16string(text.begin(), text.end()));
        return S_OK;
    case GCS_VERBA:
    case GCS_VERBW:
        // A verb request names a buffer too, though no verb is written into it.
        return !name || size == 0 ? E_INVALIDARG : S_OK;
    default:
        return S_OK;   // validation: the offset is one of ours
    }
}

HRESULT CFennimo::HandleMenuMsg(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    intptr_t result = 0;
    // HandleMenuMsg has no result slot, so a local one receives the value and it is discarded.
    return OnMenuMessage(msg, wParam, lParam, &result);
}

HRESULT CFennimo::HandleMenuMsg2(unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result)
{
    intptr_t own = 0;
    // A null result pointer is replaced by a local, so MeasureItem and DrawItem can always write
    // one.
    return OnMenuMessage(msg, wParam, lParam, result ? result : &own);
}

HRESULT CFennimo::OnMenuMessage(unsigned msg, uintptr_t, intptr_t lParam, intptr_t* result)
{
    switch (msg) {
    case WM_MEASUREITEM:
        // For these two messages lParam points at the matching struct; every other message is
        // ignored with S_OK.
        return MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam), result);
    case WM_DRAWITEM:
        return DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), result);
    default:
        return S_OK;
    }
}

HRESULT CFennimo::MeasureItem(MEASUREITEMSTRUCT* item, intptr_t* result)
{
    if (!item)
        return E_INVALIDARG;
    // Foreign items are left to their owners. Before QueryContextMenu has run, both ids are 0.
    if (item->itemID != m_idCmdOpen && item->itemID != m_idCmdSubmit)
        return S_OK;
    // Both items are sized from m_bmpOpen alone. A null handle counts as 0 by 0, so each item
    // measures ItemMargin square.
    m_cxBitmap = m_bmpOpen ? m_bmpOpen->width : 0;
    m_cyBitmap = m_bmpOpen ? m_bmpOpen->height : 0;
    m_cxItem = std::min(m_cxBitmap, ImageSizeLimit) + ItemMargin;
    m_cyItem = std::min(m_cyBitmap, ImageSizeLimit) + ItemMargin;
    item->itemWidth = static_cast<unsigned>(m_cxItem);
    item->itemHeight = static_cast<unsigned>(m_cyItem);
    if (result)
        *result = TRUE_RESULT;
    return S_OK;
}

HRESULT CFennimo::DrawItem(DRAWITEMSTRUCT* item, intptr_t* result)
{
    if (!item)
        return E_INVALIDARG;
    // The items are plain string items with images, so hosts never ask to paint them; there is
    // no device context to paint on here, and the request is only acknowledged.
    if ((item->itemID == m_idCmdOpen || item->itemID == m_idCmdSubmit) && result)
        *result = TRUE_RESULT;
    return S_OK;
}
