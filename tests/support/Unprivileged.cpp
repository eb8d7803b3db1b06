// Runs a check in a child process that has dropped the rights of root.
#include "Unprivileged.h"

#include "ChildCheck.h"

#include <grp.h>
#include <unistd.h>

std::string run_unprivileged(const std::function<std::string()>& check)
{
    constexpr uid_t kNobody = 65534;
    // A check is given as long as it takes: one that never ends stops the test's own timeout.
    constexpr int kAsLongAsItTakes = 24 * 60 * 60;
    return run_in_child(
        [&]() -> std::string {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                return "cannot drop the rights of root";
            return check();
        },
        kAsLongAsItTakes);
}
