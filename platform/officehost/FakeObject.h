// An object of the stand-in office host: a dispatch interface whose members are set up at run
// time, optionally answering further interface ids and firing dispatch events.
#pragma once
#include "ConnectionPoint.h"
#include "Dispatch.h"
#include "ServerModule.h"

#include <functional>
#include <string>
#include <vector>

class FakeObject : public ObjectRoot, public IDispatch, public IConnectionPointContainer {
public:
    using Handler = std::function<HRESULT(DispParams& params, Variant* result)>;

    static ComModule& module() { return hostModule(); }
    // One declaration for both interfaces, so a ComPtr<FakeObject> can count it.
    HRESULT QueryInterface(const IID& iid, void** out) override = 0;
    uint32_t AddRef() override = 0;
    uint32_t Release() override = 0;
    // A new object with one reference for the caller.
    static ComPtr<FakeObject> create(std::string typeName);
    ~FakeObject() override;

    const std::string& typeName() const { return m_typeName; }
    void addMember(const std::string& name, DISPID id, uint16_t flags, Handler handler);
    void answer(const IID& iid) { m_iids.push_back(iid); }
    // Adds a connection point for the dispatch event interface `eventIid`.
    void addEvents(const IID& eventIid);
    ConnectionPoint* events() const { return m_events.get(); }
    // Makes Advise on the connection point fail with `hr` (0: succeed).
    void failAdvise(HRESULT hr) { m_adviseFailure = hr; }

    void* interfaceFor(const IID& iid) override;
    HRESULT GetTypeInfoCount(unsigned* count) override;
    HRESULT GetIDsOfNames(const std::string* names, unsigned count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, LCID lcid, uint16_t flags, DispParams* params, Variant* result) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

private:
    struct Member {
        std::string name;
        DISPID id;
        uint16_t flags;
        Handler handler;
    };
    std::string m_typeName;
    std::vector<Member> m_members;
    std::vector<IID> m_iids;
    IID m_eventIid{};
    ComPtr<ConnectionPoint> m_events;
    HRESULT m_adviseFailure = S_OK;
};
