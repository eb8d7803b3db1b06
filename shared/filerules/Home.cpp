// The home folder from FENNIMO_HOME, checked once, and the reasons a program cannot start without it.
#include "Home.h"

#include "TextFile.h"
#include "debug_print.h"
#include "mylib_dbm.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {
constexpr size_t MAX_HOME_LENGTH = 1023;

std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
}  // namespace

Home::Home(std::string root) : m_root(without_trailing_slashes(std::move(root))) {}

std::string home_status_text(HomeStatus status)
{
    switch (status) {
    case HomeStatus::Ok:
        return std::string();
    case HomeStatus::Unset:
        return "The environment variable FENNIMO_HOME is not set. Set it to the Tessaly home folder "
               "and start the program again.";
    case HomeStatus::Empty:
        return "The environment variable FENNIMO_HOME is empty. Set it to the Tessaly home folder "
               "and start the program again.";
    case HomeStatus::TooLong:
        return "The environment variable FENNIMO_HOME is longer than 1023 characters. Set it to a "
               "shorter path of the Tessaly home folder and start the program again.";
    case HomeStatus::NotAFolder:
        return "The environment variable FENNIMO_HOME does not name an existing folder. Set it to "
               "the Tessaly home folder and start the program again.";
    }
    return "The Tessaly home folder cannot be used.";
}

HomeStatus Home::fromEnvironment(Home& home)
{
    home = Home();
    const char* value = std::getenv("FENNIMO_HOME");
    if (!value)
        return HomeStatus::Unset;
    std::string root(value);
    if (root.empty())
        return HomeStatus::Empty;
    if (root.size() > MAX_HOME_LENGTH)
        return HomeStatus::TooLong;
    if (!filerules::is_folder(root))
        return HomeStatus::NotAFolder;
    // Every path is built from the home, so a relative value is fixed to the folder it means now.
    if (root[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return HomeStatus::NotAFolder;
        root = filerules::join_path(cwd, root);
    }
    home = Home(root);
    return HomeStatus::Ok;
}

namespace {

int make_folder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return ec ? ec.value() : 0;
}

}  // namespace

int is_first_start(const Home& home)
{
    std::error_code ec;
    return std::filesystem::exists(home.confFile("repository.xml"), ec) ? 0 : 1;
}

int create_home_folders(const Home& home)
{
    // conf/ holds the counter and settings written at start; data/baseline/ must exist before
    // the baseline store can be made, so a fresh home gets both default stores at once.
    const std::string data = home.data();
    int status = make_folder(home.conf());
    if (status == 0)
        status = make_folder(data + "/baseline");
    for (const std::string& base : {data + "/default", data + "/baseline/default"}) {
        mylib_dbm store(base.c_str());
        if (!store.is_open()) {
            debug_print("cannot create the default store %s: %d\n", base.c_str(), store.open_status());
            if (status == 0)
                status = store.open_status();
        }
    }
    return status;
}
