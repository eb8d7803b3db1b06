// The files explorer-host's window lists for the folders and files it is given, by their bytes.
#pragma once
#include <string>
#include <vector>

// One listed file: its full path and its name exactly as the file system holds them, which need
// not be UTF-8 and so need not survive being turned into text and back.
struct ListedFile {
    std::string path;
    std::string name;
};

struct FileListing {
    std::vector<ListedFile> files;
    std::vector<std::string> problems;   // one line for each folder that could not be listed
};

// A folder among `places` gives its regular files (symbolic links followed, names starting with
// '.' left out) in the byte order of their names; anything else is listed as given. Relative
// places are taken from the current folder.
FileListing listFiles(const std::vector<std::string>& places);
