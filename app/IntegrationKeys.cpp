// Registration of the integrations, written by the main program at its first start.
#include "IntegrationKeys.h"

#include "Registry.h"
#include "debug_print.h"

namespace {

constexpr const char* ContextMenuKey = "*\\shellex\\ContextMenuHandlers\\Fennimo";
constexpr const char* ContextMenuClsid = "{A516D459-F9BF-489C-951D-0E63AF587D10}";
constexpr const char* AddinText = "Check into Fennimo";

constexpr const char* AddinKeys[] = {
    "Software\\Microsoft\\Office\\Excel\\Addins\\Fiorel.Addin",
    "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Dovrel.Addin",
    "Software\\Microsoft\\Office\\Word\\Addins\\Estrel.Addin",
    "Software\\Microsoft\\Office\\MS Project\\Addins\\Cindrel.Addin",
    "Software\\Microsoft\\visio\\Addins\\Gantrel.Addin",
    "Software\\Microsoft\\Office\\Outlook\\Addins\\Ambrel.CAddin",
};

int write_addin_key(Registry& reg, const char* key)
{
    int rc = reg.createKey(RegRoot::CurrentUser, key);
    if (rc == REG_OK)
        rc = reg.setDword(RegRoot::CurrentUser, key, "LoadBehavior", 3);
    if (rc == REG_OK)
        rc = reg.setDword(RegRoot::CurrentUser, key, "CommandLineSafe", 1);
    if (rc == REG_OK)
        rc = reg.setString(RegRoot::CurrentUser, key, "FriendlyName", AddinText);
    if (rc == REG_OK)
        rc = reg.setString(RegRoot::CurrentUser, key, "Description", AddinText);
    return rc;
}

}  // namespace

int WriteIntegrationKeys(Registry& reg)
{
    int failed = 0;
    int rc = reg.createKey(RegRoot::ClassesRoot, ContextMenuKey);
    if (rc == REG_OK)
        rc = reg.setString(RegRoot::ClassesRoot, ContextMenuKey, "", ContextMenuClsid);
    if (rc != REG_OK) {
        debug_print("integration key %s not written: %d\n", ContextMenuKey, rc);
        ++failed;
    }
    for (const char* key : AddinKeys) {
        rc = write_addin_key(reg, key);
        if (rc != REG_OK) {
            debug_print("integration key %s not written: %d\n", key, rc);
            ++failed;
        }
    }
    return failed;
}
