// Cindrel, the Project add-in: what sets it apart from the other add-ins.
#include "AddinTraits.h"
#include "OfficeInterfaces.h"

const AddinTraits& addinTraits()
{
    static constexpr AddinTraits traits{
        "Cindrel",
        OfficeHost::Project,
        "Cindrel.Addin",
        "Addin",
        "Addin Class",
        makeGuid("51776F73-0FA9-4897-89C0-19501379E821"),
        makeGuid("67ABC9B9-6F33-4E2B-BAC2-736E1AA957FE"),
        "IAddin",
        makeGuid("E4910C3E-1508-4A1D-AC8A-87E5313147D3"),
        IID_ProjectApplication,
        201,
    };
    return traits;
}
