// CAddin, the office add-in class the six add-in libraries share: it connects to its host, puts
// the "Check into Quillet" button on a command bar of its own and answers the button's clicks.
#pragma once
#include "AddinTraits.h"
#include "ConnectionPoint.h"
#include "OfficeInterfaces.h"
#include "ServerModule.h"

#include <span>

// The add-in's own dual interface; it has no members. Its identifier differs per add-in.
struct IAddinOwn : IDispatch {
protected:
    ~IAddinOwn() = default;
};

class CAddin : public ObjectRoot, public DispatchImpl<CAddin, IDTExtensibility2>, public IAddinOwn {
public:
    CAddin();
    ~CAddin() override;

    static ComModule& module();
    static std::span<const DispMember<CAddin>> dispatchMembers();
    void* interfaceFor(const IID& iid) override;

    // IDispatch answers with the add-in interface's members for both dual interfaces.
    HRESULT GetTypeInfoCount(unsigned* count) override;
    HRESULT GetIDsOfNames(const std::string* names, unsigned count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, LCID lcid, uint16_t flags, DispParams* params, Variant* result) override;

    HRESULT OnConnection(IDispatch* application, int32_t connectMode, IDispatch* addInInst,
                         AddinCustom* custom) override;
    HRESULT OnDisconnection(int32_t removeMode, AddinCustom* custom) override;
    HRESULT OnAddInsUpdate(AddinCustom* custom) override;
    HRESULT OnStartupComplete(AddinCustom* custom) override;
    HRESULT OnBeginShutdown(AddinCustom* custom) override;

    // The click handler: the clicked button and the host's cancel flag (left alone).
    void OnButtonClick(IDispatch* ctrl, VARIANT_BOOL* cancelDefault);

private:
    HRESULT AddCommandBarButton(IDispatch* commandBars);
    HRESULT unadviseSink();
    void clickDocument(IDispatch* ctrl);
    void clickMail();

    // Late-bound entry points of the add-in interface.
    HRESULT callOnConnection(DispParams& params, Variant* result);
    HRESULT callOnDisconnection(DispParams& params, Variant* result);
    HRESULT callOnAddInsUpdate(DispParams& params, Variant* result);
    HRESULT callOnStartupComplete(DispParams& params, Variant* result);
    HRESULT callOnBeginShutdown(DispParams& params, Variant* result);

    ComPtr<IDispatch> m_spApplication;
    ComPtr<IDispatch> m_spApplication2;   // Excel's second reference
    ComPtr<IDispatch> m_pExplorer;        // Outlook's Explorer at connection
    ComPtr<IDispatch> m_spButton;
    DispEventSink m_sink;
    bool m_ownsGlobalApplication = false;
};
