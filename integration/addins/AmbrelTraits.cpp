// Ambrel, the Outlook add-in: what sets it apart from the other add-ins.
#include "AddinTraits.h"
#include "OfficeInterfaces.h"

const AddinTraits& addinTraits()
{
    static constexpr AddinTraits traits{
        "Ambrel",
        OfficeHost::Outlook,
        "Ambrel.CAddin",
        "CAddin",
        "CAddin Class",
        makeGuid("F765B5B3-92C4-4162-834D-5F27EC0F533A"),
        makeGuid("78A97AD8-C73A-4AB6-9A06-0F47E987E40A"),
        "ICAddin",
        makeGuid("93468022-E59E-4F77-B360-9079C1277662"),
        IID_OutlookApplication,
        201,
    };
    return traits;
}
