// The baseline files beside a baseline store: <db>/baseline/<name>.list (stems) and <name>.lock.
#pragma once
#include "ListAnswers.h"

#include <string>
#include <vector>

std::string baseline_folder(const std::string& dbFolder);                              // <db>/baseline
std::string baseline_list_path(const std::string& dbFolder, const std::string& repo);  // .../<repo>.list
std::string baseline_lock_path(const std::string& dbFolder, const std::string& repo);  // .../<repo>.lock
// The file the writers of a baseline's list lock while they rewrite it: .../<repo>.list.lck.
std::string baseline_list_lock_path(const std::string& dbFolder, const std::string& repo);
// The file name up to its last dot (the whole name when it has none); a folder part is dropped.
std::string file_stem(const std::string& fileName);

// 0 added; kListed the stem is already listed; -1 the list could not be opened or written; -3 empty stem.
int AppendToBaselineList(const std::string& listPath, const std::string& fileName);
// Drops the line equal to `stem` exactly. 0, or -1 when the list could not be rewritten.
int RemoveFromBaselineList(const std::string& listPath, const std::string& stem);
// The stems of a list in order, line ends stripped; a missing list gives none.
std::vector<std::string> read_baseline_list(const std::string& listPath);
// kListed the file's stem is listed (exact match); 0 it is not (or the stem is empty); -1 the list
// could not be opened. A missing list is created empty.
int IsFileInBaselineList(const std::string& dbFolder, const std::string& repo, const std::string& fileName);
int LockBaseline(const std::string& dbFolder, const std::string& repo);     // 0 or an errno value
int UnlockBaseline(const std::string& dbFolder, const std::string& repo);   // 0 (also when not locked)
int IsBaselineLocked(const std::string& dbFolder, const std::string& repo); // 1 locked, 0 not
