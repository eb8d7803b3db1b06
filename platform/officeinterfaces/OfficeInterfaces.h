// The office hosts' published interfaces as the add-ins and the stand-in office host use them:
// the add-in interface, the command-bar button and its events, and the hosts' application and
// mail interfaces. Host objects answer these identifiers with their dispatch interface.
#pragma once
#include "Dispatch.h"

#include <vector>

using AddinCustom = std::vector<Variant>;

struct IDTExtensibility2 : IDispatch {
    static constexpr IID iid = makeGuid("B65AD801-ABAF-11D0-BB8B-00A0C90F2744");
    virtual HRESULT OnConnection(IDispatch* application, int32_t connectMode, IDispatch* addInInst,
                                 AddinCustom* custom) = 0;
    virtual HRESULT OnDisconnection(int32_t removeMode, AddinCustom* custom) = 0;
    virtual HRESULT OnAddInsUpdate(AddinCustom* custom) = 0;
    virtual HRESULT OnStartupComplete(AddinCustom* custom) = 0;
    virtual HRESULT OnBeginShutdown(AddinCustom* custom) = 0;

protected:
    ~IDTExtensibility2() = default;
};

// Late-bound ids of the add-in interface's methods.
enum : DISPID {
    DISPID_OnConnection = 1,
    DISPID_OnDisconnection = 2,
    DISPID_OnAddInsUpdate = 3,
    DISPID_OnStartupComplete = 4,
    DISPID_OnBeginShutdown = 5,
};

constexpr Guid LIBID_AddInDesignerObjects = makeGuid("AC0714F2-3D04-11D1-AE7D-00A0C90F26F4");
constexpr IID IID_CommandBarButton = makeGuid("000C030E-0000-0000-C000-000000000046");
constexpr IID DIID_CommandBarButtonEvents = makeGuid("000C0351-0000-0000-C000-000000000046");
constexpr DISPID DISPID_Click = 1;

constexpr IID IID_OutlookApplication = makeGuid("00063001-0000-0000-C000-000000000046");
constexpr IID IID_ProjectApplication = makeGuid("00020AFF-0000-0000-C000-000000000046");
constexpr IID IID_PowerPointApplication = makeGuid("91493442-5A91-11CF-8700-00AA0060263B");
constexpr IID IID_WordApplication = makeGuid("00020970-0000-0000-C000-000000000046");
constexpr IID IID_ExcelApplication = makeGuid("000208D5-0000-0000-C000-000000000046");
constexpr IID IID_VisioApplication = makeGuid("000D0700-0000-0000-C000-000000000046");
constexpr IID IID_MailItem = makeGuid("00063034-0000-0000-C000-000000000046");

// Project's members, known by id only.
enum : DISPID {
    DISPID_ProjectCommandBars = 5041,
    DISPID_ProjectName = 5010,
    DISPID_ProjectActiveProject = 5002,
    DISPID_ProjectPath = 11,
    DISPID_ProjectReadOnly = 5104,
    DISPID_ProjectSave = 106,
    DISPID_ProjectFullName = 42,
};

// Command-bar constants.
enum : int32_t { msoBarTop = 1, msoControlButton = 1, msoButtonIconAndCaption = 3, olMSG = 3 };
