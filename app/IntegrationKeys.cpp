// Registration of the integrations, written by the main program at its first start.
#include "IntegrationKeys.h"

#include "OfficeAddinKeys.h"
#include "Registry.h"
#include "debug_print.h"

namespace {

constexpr const char* ContextMenuKey = "*\\shellex\\ContextMenuHandlers\\Fennimo";
constexpr const char* ContextMenuClsid = "{A516D459-F9BF-489C-951D-0E63AF587D10}";

// The steps stop at the first failure and return its code. The key may then exist with only some
// of its values.
int write_addin_key(Registry& reg, const std::string& key)
{
    int rc = reg.createKey(RegRoot::CurrentUser, key);
    if (rc == REG_OK)
        rc = reg.setDword(RegRoot::CurrentUser, key, "LoadBehavior", OfficeAddinLoadBehavior);
    if (rc == REG_OK)
        rc = reg.setDword(RegRoot::CurrentUser, key, "CommandLineSafe", OfficeAddinCommandLineSafe);
    if (rc == REG_OK)
        rc = reg.setString(RegRoot::CurrentUser, key, "FriendlyName", OfficeAddinText);
    if (rc == REG_OK)
        rc = reg.setString(RegRoot::CurrentUser, key, "Description", OfficeAddinText);
    return rc;
}

}  // namespace

// Each key counts as at most one failure, however many of its steps failed. Failures are only
// printed, so the caller sees just the count.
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
    // Every add-in key is tried even after an earlier key failed.
    for (const OfficeAddinKey& addin : OfficeAddinKeys) {
        const std::string key = addin.key();
        rc = write_addin_key(reg, key);
        if (rc != REG_OK) {
            debug_print("integration key %s not written: %d\n", key.c_str(), rc);
            ++failed;
        }
    }
    return failed;
}
