// The path length rule shared by the watch list, the baseline and database lists and check-in.
#include "PathLimit.h"

#include "utf8_cut.h"

bool exceeds_path_limit(const std::string& text)
{
    return utf8_length(text) > kMaxPathLength;
}

std::string path_limit_message(const std::string& what)
{
    return "The length of " + what + " can't be larger than " + std::to_string(kMaxPathLength) + " characters!";
}
