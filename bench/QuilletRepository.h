// A repository opened as Quillet opens the one the user selects, for the benchmarks that show it.
#pragma once
#include "Home.h"
#include "OpenRepository.h"

#include <string>

// The version repository `name` of the home's default database, its store open and its versions
// listed as Quillet loads a selected repository; `ok` is false, and the repository holds no
// store, when it cannot be loaded.
OpenRepository open_as_quillet(const Home& home, const std::string& name, bool& ok);
