// Dovrel, the PowerPoint add-in: what sets it apart from the other add-ins.
#include "AddinTraits.h"
#include "OfficeInterfaces.h"

const AddinTraits& addinTraits()
{
    static constexpr AddinTraits traits{
        "Dovrel",
        OfficeHost::PowerPoint,
        "Dovrel.Addin",
        "Addin",
        "Addin Class",
        makeGuid("0624B027-BCC7-4725-9D11-5A698A60B49E"),
        makeGuid("A37C0C21-638F-46BF-9BBD-3FD5405D8417"),
        "IAddin",
        makeGuid("5467D5EE-741F-4E0A-ABBA-44EDC9732A13"),
        IID_PowerPointApplication,
        201,
    };
    return traits;
}
