// Events: connection points on the source side, and the dispatch event sink a client advises.
#pragma once
#include "Dispatch.h"
#include "Unknown.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    static constexpr IID iid = makeGuid("B196B286-BAB4-101A-B69C-00AA00341D07");
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // `sink` must answer the connection's interface; the cookie names the connection.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = makeGuid("B196B284-BAB4-101A-B69C-00AA00341D07");
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// One outgoing dispatch interface of an event source. The source owns it through a ComPtr and
// fires events with `fire`; sinks are held counted until they are unadvised.
class ConnectionPoint final : public IConnectionPoint {
public:
    // A new point for `eventIid`, with one reference for the caller.
    static ComPtr<ConnectionPoint> create(const IID& eventIid, IConnectionPointContainer* container);

    HRESULT QueryInterface(const IID& iid, void** out) override;
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    // Calls every sink's Invoke with `id`; a sink that unadvises meanwhile is still called
    // this once. The source calls `detach` when it ends so the point forgets it.
    void fire(DISPID id, DispParams& params);
    void detach() { m_container = nullptr; }
    size_t connectionCount() const { return m_sinks.size(); }

private:
    ConnectionPoint(const IID& eventIid, IConnectionPointContainer* container)
        : m_eventIid(eventIid), m_container(container)
    {
    }
    IID m_eventIid;
    IConnectionPointContainer* m_container;
    uint32_t m_refs = 0;
    uint32_t m_nextCookie = 1;
    std::map<uint32_t, ComPtr<IDispatch>> m_sinks;
};

// A client's sink for one dispatch event interface: a table of handlers by DISPID, advised on
// a source's connection point and unadvised at the latest when the sink goes. It lives inside
// its owner and is not counted; the owner keeps it alive while it is advised.
class DispEventSink final : public IDispatch {
public:
    using Handler = std::function<void(DispParams& params)>;
    DispEventSink(const IID& eventIid, std::map<DISPID, Handler> handlers);
    ~DispEventSink();
    DispEventSink(const DispEventSink&) = delete;
    DispEventSink& operator=(const DispEventSink&) = delete;

    HRESULT advise(IUnknown* source);
    HRESULT unadvise();
    bool advised() const { return m_cookie != 0; }
    uint32_t cookie() const { return m_cookie; }

    HRESULT QueryInterface(const IID& iid, void** out) override;
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT GetTypeInfoCount(unsigned* count) override;
    HRESULT GetIDsOfNames(const std::string* names, unsigned count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, LCID lcid, uint16_t flags, DispParams* params, Variant* result) override;

private:
    IID m_eventIid;
    std::map<DISPID, Handler> m_handlers;
    ComPtr<IConnectionPoint> m_point;
    uint32_t m_cookie = 0;
};
