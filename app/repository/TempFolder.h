// The folder of extracted versions, <home>/temp: made when a version is viewed, emptied once at each start.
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

// 0 when the folder is there now (made if missing, or made meanwhile by someone else), else an
// errno value (ENOTDIR when the name is taken by something that is not a folder).
int make_temp_folder(const std::string& folder);
