// The office add-ins' keys under HKEY_CURRENT_USER, shared by the add-ins' registration and by
// Quillet, which writes them again at its first start.
#pragma once
#include <cstdint>
#include <string>

struct OfficeAddinKey {
    const char* addin;      // the library
    const char* hostKey;    // the host's key; its Addins key holds the add-in's key
    const char* progId;     // the add-in's key name
    std::string key() const { return std::string(hostKey) + "\\Addins\\" + progId; }
};

inline constexpr const char* OfficeAddinText = "Check into Fennimo";   // FriendlyName and Description
inline constexpr uint32_t OfficeAddinLoadBehavior = 3;                 // load at the host's start
inline constexpr uint32_t OfficeAddinCommandLineSafe = 1;

// In the order Quillet writes them.
inline constexpr OfficeAddinKey OfficeAddinKeys[] = {
    {"Fiorel", "Software\\Microsoft\\Office\\Excel", "Fiorel.Addin"},
    {"Dovrel", "Software\\Microsoft\\Office\\PowerPoint", "Dovrel.Addin"},
    {"Estrel", "Software\\Microsoft\\Office\\Word", "Estrel.Addin"},
    {"Cindrel", "Software\\Microsoft\\Office\\MS Project", "Cindrel.Addin"},
    {"Gantrel", "Software\\Microsoft\\visio", "Gantrel.Addin"},
    {"Ambrel", "Software\\Microsoft\\Office\\Outlook", "Ambrel.CAddin"},
};

inline const OfficeAddinKey* officeAddinKey(const std::string& addin)
{
    for (const OfficeAddinKey& key : OfficeAddinKeys) {
        if (addin == key.addin)
            return &key;
    }
    return nullptr;
}
