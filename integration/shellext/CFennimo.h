// CFennimo, the file manager's context-menu handler: for one selected file it offers to open
// Tessaly and to check the file in.
#pragma once
#include "Dispatch.h"
#include "ServerModule.h"
#include "Shell.h"

#include <span>
#include <string>

// The handler's own dual interface; it has no members of its own.
struct IFennimo : IDispatch {
    static constexpr IID iid = makeGuid("5667FB43-44AE-4E68-968C-DDDBE537BD80");

protected:
    ~IFennimo() = default;
};

constexpr CLSID CLSID_Fennimo = makeGuid("A516D459-F9BF-489C-951D-0E63AF587D10");
constexpr Guid LIBID_RiloShellEXLib = makeGuid("2263B5C5-C87A-4342-BD77-BF267431DC10");

class CFennimo : public ObjectRoot,
                 public DispatchImpl<CFennimo, IFennimo>,
                 public IShellExtInit,
                 public IContextMenu3 {
public:
    static ComModule& module();
    static std::span<const DispMember<CFennimo>> dispatchMembers() { return {}; }

    void* interfaceFor(const IID& iid) override;

    // IShellExtInit
    HRESULT Initialize(const void* folder, IDataObject* selection, void* progIdKey) override;
    // IContextMenu
    HRESULT QueryContextMenu(HMENU menu, unsigned indexMenu, unsigned idCmdFirst, unsigned idCmdLast,
                             unsigned flags) override;
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    HRESULT GetCommandString(uintptr_t idCmd, unsigned type, unsigned* reserved, char* name, unsigned size) override;
    // IContextMenu2, IContextMenu3
    HRESULT HandleMenuMsg(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
    HRESULT HandleMenuMsg2(unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;

    virtual HRESULT OnMenuMessage(unsigned msg, uintptr_t wParam, intptr_t lParam, intptr_t* result);
    virtual HRESULT MeasureItem(MEASUREITEMSTRUCT* item, intptr_t* result);
    virtual HRESULT DrawItem(DRAWITEMSTRUCT* item, intptr_t* result);

private:
    void loadImages();

    std::string m_szFile;            // the selected file's full path; empty unless exactly one file
    int m_nSelectedFiles = 0;        // files in the selection this object was given
    ComPtr<IDataObject> m_pSelection;
    HBITMAP m_bmpOpen;               // owner-draw images (the first has no image in the library)
    HBITMAP m_bmpSubmit;
    unsigned m_idCmdOpen = 0;
    unsigned m_idCmdSubmit = 0;
    HBITMAP m_hbmOpen;               // menu-item images
    HBITMAP m_hbmSubmit;
    unsigned m_idCmdFirst = 0;
    int m_cxItem = 0;
    int m_cyItem = 0;
    int m_cxBitmap = 0;
    int m_cyBitmap = 0;
};
