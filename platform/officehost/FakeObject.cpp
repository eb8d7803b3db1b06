// Objects of the stand-in office host.
#include "FakeObject.h"

#include <strings.h>

namespace {
// Refuses Advise with a given result, otherwise passes every call to the real point.
class FailingPoint final : public SingleInterfaceObject<IConnectionPoint> {
public:
    // Keeps the real point in a ComPtr so the forwarded calls stay valid for the wrapper's life.
    FailingPoint(ConnectionPoint* inner, HRESULT failure) : m_inner(inner), m_failure(failure) {}
    HRESULT GetConnectionInterface(IID* iid) override { return m_inner->GetConnectionInterface(iid); }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** c) override
    {
        return m_inner->GetConnectionPointContainer(c);
    }
    // The sink is never registered, so it receives no events. The cookie is zeroed so callers
    // never read an unset value.
    HRESULT Advise(IUnknown*, uint32_t* cookie) override
    {
        if (cookie)
            *cookie = 0;
        return m_failure;
    }
    HRESULT Unadvise(uint32_t cookie) override { return m_inner->Unadvise(cookie); }

private:
    ComPtr<ConnectionPoint> m_inner;
    HRESULT m_failure;
};
}  // namespace

// createComObject takes no construction arguments, so the type name is set afterwards. The
// IDispatch pointer and the FakeObject pointer name the same object; `object` drops its reference
// when it goes out of scope.
ComPtr<FakeObject> FakeObject::create(std::string typeName)
{
    ComPtr<IDispatch> object;
    createComObject<FakeObject>(nullptr, IDispatch::iid, object.putVoid());
    ComPtr<FakeObject> result(static_cast<FakeObject*>(object.get()));
    result->m_typeName = std::move(typeName);
    return result;
}

FakeObject::~FakeObject()
{
    // The point was created with a pointer to this object and may outlive it through references
    // handed out by FindConnectionPoint.
    if (m_events)
        m_events->detach();
}

void FakeObject::addMember(const std::string& name, DISPID id, uint16_t flags, Handler handler)
{
    m_members.push_back({name, id, flags, std::move(handler)});
}

void FakeObject::addEvents(const IID& eventIid)
{
    m_eventIid = eventIid;
    // A second call replaces both the event interface and the point.
    m_events = ConnectionPoint::create(eventIid, this);
}

// Each id passed to answer() is served by the IDispatch part. IConnectionPointContainer is offered
// only once addEvents has run.
void* FakeObject::interfaceFor(const IID& iid)
{
    if (iid == IDispatch::iid)
        return static_cast<IDispatch*>(this);
    if (iid == IConnectionPointContainer::iid && m_events)
        return static_cast<IConnectionPointContainer*>(this);
    for (const IID& answered : m_iids) {
        if (answered == iid)
            return static_cast<IDispatch*>(this);
    }
    return nullptr;
}

// No type information is offered, so clients must resolve members through GetIDsOfNames and
// Invoke.
HRESULT FakeObject::GetTypeInfoCount(unsigned* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

// Names match members case-insensitively, in the order they were added; the first match wins. An
// unknown name gets DISPID_UNKNOWN while the others are still resolved: {"caption","nope"} gives
// {its id, DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME. `ids` must hold `count` entries.
HRESULT FakeObject::GetIDsOfNames(const std::string* names, unsigned count, LCID, DISPID* ids)
{
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        for (const Member& m : m_members) {
            if (strcasecmp(m.name.c_str(), names[i].c_str()) == 0) {
                ids[i] = m.id;
                break;
            }
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// A member matches on its id and on sharing at least one flag bit with the call. One id can
// therefore be added once for a property get and once for a put; with overlapping flags the
// earliest member wins. Null params or result are replaced with local empties, so handlers never
// see null.
HRESULT FakeObject::Invoke(DISPID id, LCID, uint16_t flags, DispParams* params, Variant* result)
{
    DispParams none;
    Variant ignored;
    for (const Member& m : m_members) {
        if (m.id == id && (m.flags & flags))
            return m.handler(params ? *params : none, result ? result : &ignored);
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT FakeObject::FindConnectionPoint(const IID& iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!m_events || iid != m_eventIid)
        return CONNECT_E_NOCONNECTION;
    // The lookup itself still succeeds, and each call makes a new wrapper holding one reference
    // for the caller. Only the later Advise fails.
    if (FAILED(m_adviseFailure)) {
        *point = new FailingPoint(m_events.get(), m_adviseFailure);
        (*point)->AddRef();
        return S_OK;
    }
    *point = m_events.get();
    m_events->AddRef();
    return S_OK;
}
