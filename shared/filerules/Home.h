// The home folder named by FENNIMO_HOME and the absolute paths of everything under it.
#pragma once
#include <string>

enum class HomeStatus { Ok, Unset, Empty, TooLong, NotAFolder };

class Home;

// First start: conf/repository.xml does not exist yet (the main program writes it from then on).
int is_first_start(const Home& home);
// Makes conf/, data/baseline/ and the default stores data/default and data/baseline/default where
// they are missing. 0, or the error of the first step that failed (the stores are still tried).
int create_home_folders(const Home& home);

// Text for a status other than Ok, for the "ERROR!" box shown at start.
std::string home_status_text(HomeStatus status);

class Home {
public:
    Home() = default;
    explicit Home(std::string root);   // root without a trailing '/'

    // Reads FENNIMO_HOME (at most 1023 bytes, an existing folder) into `home`.
    static HomeStatus fromEnvironment(Home& home);

    bool isSet() const { return !m_root.empty(); }
    const std::string& root() const { return m_root; }
    std::string bin() const { return m_root + "/bin"; }
    std::string conf() const { return m_root + "/conf"; }
    std::string data() const { return m_root + "/data"; }   // the default database folder
    std::string temp() const { return m_root + "/temp"; }
    std::string confFile(const std::string& name) const { return conf() + "/" + name; }
    std::string program(const std::string& name) const { return bin() + "/" + name; }

private:
    std::string m_root;
};
