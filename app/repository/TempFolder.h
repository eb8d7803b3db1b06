// The folder of extracted versions, <home>/temp, emptied once at each start of the main program.
#pragma once
#include <string>

struct TempFolderResult {
    int removed = 0;   // entries deleted
    int failed = 0;    // entries that could not be deleted
    int error = 0;     // errno when the folder could not be listed; a missing folder is no error
};

// Deletes every entry of the folder that is not a folder itself (a symbolic link is removed, never
// followed); subfolders stay.
TempFolderResult empty_temp_folder(const std::string& folder);
