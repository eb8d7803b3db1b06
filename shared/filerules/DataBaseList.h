// conf/database.list: one "name|location|" line per database besides the default one.
#pragma once
#include "ListAnswers.h"

#include <string>
#include <vector>

struct DataBaseEntry {
    std::string name;
    std::string location;   // the database folder, without a trailing '/'
};

constexpr const char* DEFAULT_DATABASE_NAME = "Default DataBase";

// 0 added; kListed the name is already listed; -1 the list could not be opened or written;
// -3 the name or location holds '|', CR or LF, or is empty; -4 the location is not a folder.
int AddToDataBaseList(const std::string& listPath, const std::string& name, const std::string& location);
// 0 (also when the name is absent); -1 the list could not be read or rewritten.
int RemoveFromDataBaseList(const std::string& listPath, const std::string& name);
// Every line's name and location as the Edit DataBase List dialog shows them (no existence test).
std::vector<DataBaseEntry> read_database_list_rows(const std::string& listPath);
// The same rows into `rows`; 0, or the errno value of a list that could not be read (ENOENT when
// there is none).
int read_database_list_rows(const std::string& listPath, std::vector<DataBaseEntry>& rows);

enum class DataBaseListFor { Quillet, Stowlet };
// The databases a program lists: for Quillet entry 0 is always the default database and every
// kept folder gets its baseline/ subfolder; for Stowlet the default one only when showDefault != 0.
// Lines whose location is not an existing folder are skipped.
std::vector<DataBaseEntry> LoadDataBaseList(const std::string& listPath, const std::string& defaultFolder,
                                            DataBaseListFor program, int showDefault);
