// What tells the six office add-ins apart: identifiers, keys, face image and how each reaches
// its host's command bars. Each add-in library defines addinTraits().
#pragma once
#include "Guid.h"

enum class OfficeHost { Outlook, Project, PowerPoint, Word, Excel, Visio };

struct AddinTraits {
    const char* name;              // "Ambrel"
    OfficeHost host;
    const char* progId;            // version-independent
    const char* coclass;           // "CAddin" or "Addin"
    const char* classText;         // "CAddin Class" or "Addin Class"
    CLSID clsid;
    Guid libid;
    const char* ownInterface;      // "ICAddin" or "IAddin"
    IID ownIid;
    IID applicationIid;            // asked of the host's application object
    int faceBitmap;                // 201, or 203 in Estrel
};

const AddinTraits& addinTraits();
