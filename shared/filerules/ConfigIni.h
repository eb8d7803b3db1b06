// config.ini, read and written in place like a private-profile file: one value changes, every other byte stays.
#pragma once
#include <string>

// Value of [section] key as with atoi; `defaultValue` when the file, section or key is missing.
// Sections and keys are matched without regard to letter case.
int GetPrivateProfileInt(const std::string& iniPath, const std::string& section,
                         const std::string& key, int defaultValue);
// Text value, or `defaultValue` when missing.
std::string GetPrivateProfileString(const std::string& iniPath, const std::string& section,
                                    const std::string& key, const std::string& defaultValue);
// Writes "key=value" (value as "%d"), replacing the key's line in place or adding it (and the
// section) at the end of its section. Returns 0 or an errno value; written atomically.
int WritePrivateProfileInt(const std::string& iniPath, const std::string& section,
                           const std::string& key, int value);

// The four settings with their defaults.
struct Settings {
    int show_default_database = 1;   // [Global]
    int style = 2;                   // [DataBaseTheme]
    int calendar = 1;                // [View] Calendar
    int online_user = 1;             // [View] OnlineUser
};
Settings read_settings(const std::string& iniPath);
