// The home folder from FENNIMO_HOME: every way it can be unusable, and the paths built from it.
#include "Home.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {


}  // namespace

TEST(Home, EnvironmentIsCheckedBeforeUse)
{
    TempDir dir;
    ASSERT_TRUE(writeFileBytes(dir.file("plain"), ""));
    // The variable starts unset; each case below sets or clears it through set().
    ScopedEnv variable("FENNIMO_HOME", std::nullopt);
    struct Case {
        std::optional<std::string> value;
        HomeStatus expected;
    } cases[] = {
        {std::nullopt, HomeStatus::Unset},
        {std::string(), HomeStatus::Empty},
        {"/" + std::string(1023, 'h'), HomeStatus::TooLong},
        {dir.file("missing"), HomeStatus::NotAFolder},
        {dir.file("plain"), HomeStatus::NotAFolder},
        {dir.path(), HomeStatus::Ok},
    };
    for (const Case& c : cases) {
        variable.set(c.value);
        // Home starts at "/previous". A refused value must leave it unset rather than keep the old
        // root, and only Ok has an empty status text.
        Home home("/previous");
        EXPECT_EQ(Home::fromEnvironment(home), c.expected) << (c.value ? *c.value : "(unset)");
        EXPECT_EQ(home.isSet(), c.expected == HomeStatus::Ok);
        EXPECT_EQ(home_status_text(c.expected).empty(), c.expected == HomeStatus::Ok);
    }
}

TEST(Home, PathsAreAbsoluteUnderTheRoot)
{
    TempDir dir;
    ScopedEnv variable("FENNIMO_HOME", std::nullopt);
    // The trailing "//" is dropped from root(), and every derived path joins exactly one "/"
    // before conf, bin, data or temp.
    variable.set(dir.path() + "//");
    Home home;
    ASSERT_EQ(Home::fromEnvironment(home), HomeStatus::Ok);
    EXPECT_EQ(home.root(), dir.path());
    EXPECT_EQ(home.confFile("globalid"), dir.path() + "/conf/globalid");
    EXPECT_EQ(home.program("Stowlet"), dir.path() + "/bin/Stowlet");
    EXPECT_EQ(home.data(), dir.path() + "/data");
    EXPECT_EQ(home.temp(), dir.path() + "/temp");
}
