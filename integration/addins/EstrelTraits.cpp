// Estrel, the Word add-in: what sets it apart from the other add-ins.
#include "AddinTraits.h"
#include "OfficeInterfaces.h"

const AddinTraits& addinTraits()
{
    static constexpr AddinTraits traits{
        "Estrel",
        OfficeHost::Word,
        "Estrel.Addin",
        "Addin",
        "Addin Class",
        makeGuid("840E096A-E467-4977-BEE7-583C6EB30D34"),
        makeGuid("2EBC39DE-1A44-440E-97E7-BD5408CC360C"),
        "IAddin",
        makeGuid("7BE18139-47E6-428E-A629-6C740AF2EE3B"),
        IID_WordApplication,
        203,
    };
    return traits;
}
