// Running a check without the rights of root, which would read and write any file.
#pragma once
#include <functional>
#include <string>

// Runs check in a child process as an ordinary user (nobody when this process is root) and
// returns what it returned: by convention, what went wrong, empty when nothing did.
std::string run_unprivileged(const std::function<std::string()>& check);
