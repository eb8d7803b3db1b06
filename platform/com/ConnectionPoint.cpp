// Connection points and dispatch event sinks.
#include "ConnectionPoint.h"

#include <new>

ComPtr<ConnectionPoint> ConnectionPoint::create(const IID& eventIid, IConnectionPointContainer* container)
{
    return ComPtr<ConnectionPoint>(new ConnectionPoint(eventIid, container));
}

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Only IUnknown and IConnectionPoint are answered, both through the same IConnectionPoint
    // pointer.
    if (iid != IUnknown::iid && iid != IConnectionPoint::iid)
        return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

uint32_t ConnectionPoint::Release()
{
    // The count is read into a local before any delete, so nothing touches the object after it is
    // freed.
    const uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = m_eventIid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = m_container;
    if (!m_container)
        return E_UNEXPECTED;
    m_container->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    ComPtr<IDispatch> dispatch;
    // The sink must answer the event interface itself; a plain IDispatch is not asked for. The
    // reference it hands out is what m_sinks keeps.
    if (FAILED(sink->QueryInterface(m_eventIid, dispatch.putVoid())) || !dispatch)
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    m_sinks.emplace(*cookie, std::move(dispatch));
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie)
{
    return m_sinks.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::fire(DISPID id, DispParams& params)
{
    ComPtr<ConnectionPoint> keep(this);
    // The sinks are copied before any call, so a handler that unadvises, or advises another sink,
    // changes m_sinks without disturbing this loop. Sinks added during the loop are not called
    // until the next fire.
    std::vector<ComPtr<IDispatch>> sinks;
    for (const auto& entry : m_sinks)
        sinks.push_back(entry.second);
    for (const auto& sink : sinks)
        sink->Invoke(id, 0, DISPATCH_METHOD, &params, nullptr);
}

DispEventSink::DispEventSink(const IID& eventIid, std::map<DISPID, Handler> handlers)
    : m_eventIid(eventIid), m_handlers(std::move(handlers))
{
}

DispEventSink::~DispEventSink()
{
    unadvise();
}

HRESULT DispEventSink::advise(IUnknown* source)
{
    if (!source)
        return E_POINTER;
    // A non-zero m_cookie marks a live connection, and one sink connects to only one source at a
    // time.
    if (m_cookie)
        return CONNECT_E_ADVISELIMIT;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IConnectionPointContainer::iid, container.putVoid());
    if (FAILED(hr))
        return hr;
    ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(m_eventIid, point.put());
    if (FAILED(hr))
        return hr;
    uint32_t cookie = 0;
    hr = point->Advise(static_cast<IDispatch*>(this), &cookie);
    if (FAILED(hr))
        return hr;
    // The point and cookie are kept only after every step has succeeded, so a failed advise leaves
    // the sink unconnected.
    m_point = std::move(point);
    m_cookie = cookie;
    return S_OK;
}

HRESULT DispEventSink::unadvise()
{
    if (!m_cookie)
        return CONNECT_E_NOCONNECTION;
    // The connection is forgotten even when the point's Unadvise fails, so the destructor and a
    // later advise both see the sink as unconnected.
    const HRESULT hr = m_point->Unadvise(m_cookie);
    m_cookie = 0;
    m_point = nullptr;
    return hr;
}

HRESULT DispEventSink::QueryInterface(const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid != IUnknown::iid && iid != IDispatch::iid && iid != m_eventIid)
        return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    return S_OK;
}

HRESULT DispEventSink::GetTypeInfoCount(unsigned* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT DispEventSink::GetIDsOfNames(const std::string*, unsigned count, LCID, DISPID* ids)
{
    // No names are known, so every requested id is set to DISPID_UNKNOWN.
    for (unsigned i = 0; ids && i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispEventSink::Invoke(DISPID id, LCID, uint16_t, DispParams* params, Variant*)
{
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return S_OK;   // events the owner does not handle are ignored
    // A call with no parameters still reaches the handler, with an empty DispParams.
    DispParams none;
    it->second(params ? *params : none);
    return S_OK;
}
