// Gantrel, the Visio add-in: what sets it apart from the other add-ins.
#include "AddinTraits.h"
#include "OfficeInterfaces.h"

const AddinTraits& addinTraits()
{
    static constexpr AddinTraits traits{
        "Gantrel",
        OfficeHost::Visio,
        "Gantrel.Addin",
        "Addin",
        "Addin Class",
        makeGuid("A215249B-7897-42B9-9A61-73D55E86D9D4"),
        makeGuid("89D26760-34F0-4528-89C7-57FBA8D93FCC"),
        "IAddin",
        makeGuid("D84428F8-5601-4A9C-95B3-75CB66CBC0BC"),
        IID_VisioApplication,
        201,
    };
    return traits;
}
