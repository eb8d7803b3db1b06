// Fiorel, the Excel add-in: what sets it apart from the other add-ins.
#include "AddinTraits.h"
#include "OfficeInterfaces.h"

const AddinTraits& addinTraits()
{
    static constexpr AddinTraits traits{
        "Fiorel",
        OfficeHost::Excel,
        "Fiorel.Addin",
        "Addin",
        "Addin Class",
        makeGuid("CF688914-A761-4D05-AABF-80C738A0A83E"),
        makeGuid("F00CBDE7-3F85-4C7D-B06C-96F38D371383"),
        "IAddin",
        makeGuid("D696011E-7719-4F90-9F91-B74936DE8147"),
        IID_ExcelApplication,
        201,
    };
    return traits;
}
