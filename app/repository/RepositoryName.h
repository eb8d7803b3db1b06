// How a repository name, kept as the bytes its folder holds, is shown in the windows.
#pragma once
#include <QString>

#include <string>

// UTF-8 names as they are; a name that is not valid UTF-8 (copied from another system) byte
// for byte as Latin-1, so that it reads sensibly and never turns into a different name.
QString repository_display_name(const std::string& name);
