// The stand-in file manager's core: finds the registered context-menu handlers, creates them,
// hands them a selection and asks them for their menu items and commands.
#pragma once
#include "InprocLoader.h"
#include "Shell.h"

#include <ostream>
#include <string>
#include <vector>

struct ContextMenuHandlerEntry {
    std::string name;   // the key name under ContextMenuHandlers
    CLSID clsid;
};

// The handlers registered for every file: HKEY_CLASSES_ROOT\*\shellex\ContextMenuHandlers\<name>
// with the CLSID as default value (or as the key's own name). Malformed entries are skipped.
std::vector<ContextMenuHandlerEntry> fileContextMenuHandlers(const Registry& registry);

// One handler object, created and initialised for a selection.
class ContextMenuHandler {
public:
    HRESULT create(InprocLoader& loader, const CLSID& clsid);
    // `withDataObject` false calls Initialize without a data object.
    HRESULT initialize(const std::vector<std::string>& files, bool withDataObject);
    HRESULT query(Menu& menu, unsigned position, unsigned first, unsigned last, unsigned flags);
    HRESULT invokeOffset(unsigned offset);
    HRESULT invokeVerb(const std::string& verb);
    // The help text of `offset`, asked in narrow or wide form with a buffer of `size` characters.
    HRESULT helpText(unsigned offset, bool wide, unsigned size, std::string& text);
    void release();
    bool valid() const { return static_cast<bool>(m_menu); }

private:
    ComPtr<IShellExtInit> m_init;
    ComPtr<IContextMenu> m_menu;
};

struct ExplorerOptions {
    std::vector<std::string> files;
    std::vector<std::string> secondFiles;   // the selection of the second object
    bool interleave = false;                 // two objects of each handler, used in turn
    bool withDataObject = true;
    bool defaultOnly = false;
    unsigned position = 1;   // among the host's own items "Open" and "Properties"
    unsigned first = 100;
    unsigned last = 0x7FFF;
    std::vector<unsigned> invokeOffsets;
    std::vector<std::string> invokeVerbs;
    std::vector<unsigned> helpOffsets;
    unsigned helpSize = 64;
};

// Why the handlers cannot be looked up: empty when the registry's classes can be read, else a
// message naming the registry and the cause.
std::string registryUnreadable(const Registry& registry);

// Runs the options against every registered handler and prints each step and its result on
// `out`. Returns 0, or 1 when no handler could be created or the registry could not be read
// (said on `err`).
int runExplorer(const ExplorerOptions& options, InprocLoader& loader, const Registry& registry, std::ostream& out,
                std::ostream& err);
