// Starting the check-in program (and the main program) as a detached process, and its command-line rule.
#pragma once
#include <string>
#include <vector>

// Starts <home>/bin/Stowlet -f <filePath> detached, with an argument vector and no shell.
// Returns 0, or an errno value; an empty home starts nothing and returns ENOENT.
int StartStowlet(const std::string& home, const std::string& filePath);
// Starts <home>/bin/Quillet detached.
int StartQuillet(const std::string& home);
// The same, with the home taken from FENNIMO_HOME (unset or empty: nothing is started).
int StartStowletFromEnvironment(const std::string& filePath);
int StartQuilletFromEnvironment();

// The file argument of the check-in program: the argument after "-f", else the first argument
// that does not begin with '-'; made absolute against `cwd` (the current folder when `cwd` is
// empty). Empty when there is none.
// `args` are the arguments after the program name (argv[1] onwards).
std::string checkin_file_argument(const std::vector<std::string>& args, const std::string& cwd);
