// The stand-in file manager's core: handler lookup, creation and the printed session.
#include "ContextMenuHost.h"

#include "BStr.h"

#include <algorithm>
#include <cstring>

// For each subkey, the default value is parsed as a GUID. If it is missing, is not a string or
// does not parse, the key's own name is tried instead. Entries where neither parses are dropped.
std::vector<ContextMenuHandlerEntry> fileContextMenuHandlers(const Registry& registry)
{
    const std::string base = "*\\shellex\\ContextMenuHandlers";
    std::vector<ContextMenuHandlerEntry> handlers;
    for (const std::string& name : registry.subKeys(RegRoot::ClassesRoot, base)) {
        std::optional<Guid> clsid;
        const auto value = registry.query(RegRoot::ClassesRoot, base + "\\" + name, "");
        if (value && value->type == RegValue::Type::String)
            clsid = Guid::parse(value->text);
        if (!clsid)
            clsid = Guid::parse(name);
        if (clsid)
            handlers.push_back({name, *clsid});
    }
    return handlers;
}

HRESULT ContextMenuHandler::create(InprocLoader& loader, const CLSID& clsid)
{
    // Releasing first means a second create on the same object drops the interfaces it held
    // before.
    release();
    // The object is asked for IShellExtInit first and then queried for IContextMenu. If that query
    // fails, m_init is cleared too, so valid() stays false and the error is returned.
    HRESULT hr = loader.createInstance(clsid, nullptr, IShellExtInit::iid, m_init.putVoid());
    if (FAILED(hr))
        return hr;
    hr = m_init.queryInterface(m_menu);
    if (FAILED(hr))
        m_init = nullptr;
    return hr;
}

HRESULT ContextMenuHandler::initialize(const std::vector<std::string>& files, bool withDataObject)
{
    // initialize needs a successful create. Before one, it returns E_UNEXPECTED.
    if (!m_init)
        return E_UNEXPECTED;
    ComPtr<IDataObject> selection;
    // With withDataObject false, `selection` stays null and Initialize receives a null data
    // object.
    if (withDataObject)
        selection = FileDataObject::create(files);
    return m_init->Initialize(nullptr, selection.get(), nullptr);
}

HRESULT ContextMenuHandler::query(Menu& menu, unsigned position, unsigned first, unsigned last, unsigned flags)
{
    // The handler's result is returned unchanged. Before create, the result is E_UNEXPECTED.
    return m_menu ? m_menu->QueryContextMenu(&menu, position, first, last, flags) : E_UNEXPECTED;
}

HRESULT ContextMenuHandler::invokeOffset(unsigned offset)
{
    if (!m_menu)
        return E_UNEXPECTED;
    CMINVOKECOMMANDINFO info;
    info.lpVerb = verbFromOffset(offset);
    return m_menu->InvokeCommand(&info);
}

HRESULT ContextMenuHandler::invokeVerb(const std::string& verb)
{
    if (!m_menu)
        return E_UNEXPECTED;
    CMINVOKECOMMANDINFO info;
    // lpVerb points into `verb`, which stays alive for the whole call.
    info.lpVerb = verb.c_str();
    return m_menu->InvokeCommand(&info);
}

HRESULT ContextMenuHandler::helpText(unsigned offset, bool wide, unsigned size, std::string& text)
{
    text.clear();
    if (!m_menu)
        return E_UNEXPECTED;
    if (wide) {
        // The buffer is one character longer than `size` and filled with zeros, so it stays
        // terminated even when the handler writes all `size` characters. With size 64, the buffer
        // holds 65 char16_t. The size passed on counts characters.
        std::u16string buffer(size + 1, u'\0');
        const HRESULT hr = m_menu->GetCommandString(offset, GCS_HELPTEXTW, nullptr,
                                                    reinterpret_cast<char*>(buffer.data()), size);
        if (SUCCEEDED(hr))
            text = utf16ToUtf8(buffer.c_str());
        return hr;
    }
    std::string buffer(size + 1, '\0');
    const HRESULT hr = m_menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, buffer.data(), size);
    if (SUCCEEDED(hr))
        text = buffer.c_str();
    return hr;
}

void ContextMenuHandler::release()
{
    m_menu = nullptr;
    m_init = nullptr;
}

namespace {
// These are the host's own ids. Handler ranges start at options.first, 100 by default.
constexpr unsigned HostOpenId = 1;
constexpr unsigned HostPropertiesId = 2;

void printMenu(std::ostream& out, const std::string& prefix, const Menu& menu)
{
    for (int i = 0; i < menu.count(); ++i) {
        const Menu::Item& item = menu.items()[static_cast<size_t>(i)];
        // Each line shows the index, id, text and either the image's resource id and size or
        // "none".
        out << prefix << "item " << i << " id " << item.id << " \"" << item.text << "\" image ";
        if (item.image)
            out << item.image->resourceId << " " << item.image->width << "x" << item.image->height;
        else
            out << "none";
        out << "\n";
    }
}

void runObject(const ExplorerOptions& options, ContextMenuHandler& handler, const std::string& prefix, std::ostream& out)
{
    // The file manager's own items come first; the handlers insert theirs among them.
    Menu menu;
    menu.insert(0, MF_BYPOSITION, HostOpenId, "Open");
    menu.insert(1, MF_BYPOSITION, HostPropertiesId, "Properties");
    // The position is clamped to the item count. With the two host items, a position of 5 becomes
    // 2, which places the handler's items at the end.
    const unsigned position = std::min(options.position, static_cast<unsigned>(menu.count()));
    const HRESULT hr = handler.query(menu, position, options.first, options.last,
                                     options.defaultOnly ? CMF_DEFAULTONLY : CMF_NORMAL);
    out << prefix << "QueryContextMenu: " << hresultText(hr) << "\n";
    printMenu(out, prefix, menu);
    for (const unsigned offset : options.helpOffsets) {
        // Each help offset is asked twice, narrow then wide, each time with the same buffer size.
        for (const bool wide : {false, true}) {
            std::string text;
            const HRESULT r = handler.helpText(offset, wide, options.helpSize, text);
            out << prefix << "GetCommandString " << offset << (wide ? " wide" : " narrow") << " size "
                << options.helpSize << ": " << hresultText(r);
            if (SUCCEEDED(r))
                out << " \"" << text << "\"";
            out << "\n";
        }
    }
    for (const std::string& verb : options.invokeVerbs)
        out << prefix << "InvokeCommand \"" << verb << "\": " << hresultText(handler.invokeVerb(verb)) << "\n";
    for (const unsigned offset : options.invokeOffsets)
        out << prefix << "InvokeCommand " << offset << ": " << hresultText(handler.invokeOffset(offset)) << "\n";
}
}  // namespace

std::string registryUnreadable(const Registry& registry)
{
    std::string why;
    // Only HKEY_CLASSES_ROOT is checked, because that is the only root the handlers are looked up
    // in.
    if (registry.check(RegRoot::ClassesRoot, why) == REG_OK)
        return {};
    return "the registry (HKEY_CLASSES_ROOT in " + registry.folder() + ") could not be read: " + why;
}

int runExplorer(const ExplorerOptions& options, InprocLoader& loader, const Registry& registry, std::ostream& out,
                std::ostream& err)
{
    // A damaged registry would read as one without handlers; say what went wrong instead.
    if (const std::string unreadable = registryUnreadable(registry); !unreadable.empty()) {
        err << "explorer-host: " << unreadable << "\n";
        return 1;
    }
    const auto handlers = fileContextMenuHandlers(registry);
    if (handlers.empty())
        out << "no context-menu handlers registered\n";
    // `created` counts the handlers whose create succeeded. It decides the exit code.
    int created = 0;
    for (const auto& entry : handlers) {
        out << "handler " << entry.name << " " << entry.clsid.text() << "\n";
        ContextMenuHandler first;
        HRESULT hr = first.create(loader, entry.clsid);
        out << "create: " << hresultText(hr) << "\n";
        if (FAILED(hr)) {
            // When a create fails, the loader's last error message is printed below it if there is
            // one.
            if (!loader.lastError().empty())
                out << "  " << loader.lastError() << "\n";
            continue;
        }
        ++created;
        // Without interleaving, one object is initialized and run, and it is destroyed at the end
        // of the iteration.
        if (!options.interleave) {
            out << "Initialize: " << hresultText(first.initialize(options.files, options.withDataObject)) << "\n";
            runObject(options, first, "", out);
            continue;
        }
        // With interleaving, a second object of the same class is created. Both are initialized
        // before either is run, the first with `files` and the second with `secondFiles`, so each
        // object's queries follow both Initialize calls.
        ContextMenuHandler second;
        hr = second.create(loader, entry.clsid);
        out << "object 2 create: " << hresultText(hr) << "\n";
        if (FAILED(hr))
            continue;
        out << "object 1 Initialize: " << hresultText(first.initialize(options.files, options.withDataObject)) << "\n";
        out << "object 2 Initialize: " << hresultText(second.initialize(options.secondFiles, options.withDataObject))
            << "\n";
        runObject(options, first, "object 1 ", out);
        runObject(options, second, "object 2 ", out);
    }
    // By this point every handler object has been destroyed at the end of its iteration, so the
    // loader can free libraries that are no longer in use.
    out << "unloaded: " << loader.freeUnusedLibraries() << "\n";
    // The exit code is 0 when at least one handler was created or none is registered, and 1 when
    // every handler failed to be created.
    return created > 0 || handlers.empty() ? 0 : 1;
}
