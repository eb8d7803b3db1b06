// The folder of extracted versions, <home>/temp: made when a version is viewed, emptied once at each start.
#pragma once
#include <string>
#include <string_view>

struct TempFolderResult {
    int removed = 0;   // entries deleted
    int failed = 0;    // entries that could not be deleted
    int error = 0;     // errno when the folder could not be listed; a missing folder is no error
};

// How long a folder of saved mails may wait for its check-in program, and a folder of a mail sent
// from here for the mail client, which reads its attachment only when the user sends it.
inline constexpr long MailFolderLifetimeSeconds = 24 * 60 * 60;

// The folder of one mail sent from here, "outgoing-XXXXXX", holding its attachment under its own name.
inline constexpr std::string_view OutgoingMailFolderPrefix = "outgoing-";
// True for a name of exactly that form, six letters or digits after the prefix.
bool isOutgoingMailFolderName(std::string_view name);

// Deletes every entry of the folder that is not a folder itself (a symbolic link is removed, never
// followed), and the folders of saved mails ("mail-<date>-<time>-XXXXXX") and of mails sent from
// here ("outgoing-XXXXXX") last changed more than a day before `now` (0: the current time) with
// everything in them; other subfolders stay. Nothing is followed through a symbolic link.
TempFolderResult empty_temp_folder(const std::string& folder, long long now = 0);

// 0 when the folder is there now (made if missing, or made meanwhile by someone else), else an
// errno value (ENOTDIR when the name is taken by something that is not a folder).
int make_temp_folder(const std::string& folder);

// Makes a new folder <temp>/outgoing-XXXXXX (and `temp` when missing) that only this user may
// enter; its path, or empty with errno in `error`.
std::string make_outgoing_mail_folder(const std::string& temp, int& error);

// Removes such a folder with everything in it (nothing is followed through a symbolic link);
// false when something stayed.
bool remove_outgoing_mail_folder(const std::string& folder);
