// Running a check in a child process, so that a check that never ends, or ends the process, ends only the child.
#pragma once
#include <functional>
#include <string>

// Runs check in a forked child and returns what it returned: by convention, what went wrong,
// empty when nothing did. A child that has not finished after `seconds` is killed, and the answer
// says so; one that ends otherwise than by returning says that it did not finish.
std::string run_in_child(const std::function<std::string()>& check, int seconds);
