// The folder of extracted versions, <home>/temp: made when a version is viewed, emptied once at each start.
#pragma once
#include <string>

struct TempFolderResult {
    int removed = 0;   // entries deleted
    int failed = 0;    // entries that could not be deleted
    int error = 0;     // errno when the folder could not be listed; a missing folder is no error
};

// How long a folder of saved mails may wait for its check-in program.
inline constexpr long MailFolderLifetimeSeconds = 24 * 60 * 60;

// Deletes every entry of the folder that is not a folder itself (a symbolic link is removed, never
// followed), and the folders of saved mails ("mail-<date>-<time>-XXXXXX") last changed more than a
// day before `now` (0: the current time) with everything in them; other subfolders stay. Nothing
// is followed through a symbolic link.
TempFolderResult empty_temp_folder(const std::string& folder, long long now = 0);

// 0 when the folder is there now (made if missing, or made meanwhile by someone else), else an
// errno value (ENOTDIR when the name is taken by something that is not a folder).
int make_temp_folder(const std::string& folder);
