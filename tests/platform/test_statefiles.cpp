// The per-user state folder and the file locks of the platform layer.
#include "platform/platform.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the case's length; nullopt unsets it.
class EnvVar {
public:
    // The old value is copied before the variable changes, because the pointer from getenv may not
    // stay valid once the environment is modified.
    EnvVar(const char* name, const std::optional<std::string>& value) : mName(name)
    {
        if (const char* was = std::getenv(name))
            mWas = was;
        set(value);
    }
    ~EnvVar() { set(mWas); }

private:
    void set(const std::optional<std::string>& value)
    {
#ifdef _WIN32
        // An empty value given to _putenv_s removes the variable, so on Windows unset and empty
        // come out the same.
        _putenv_s(mName.c_str(), value ? value->c_str() : "");
#else
        if (value)
            setenv(mName.c_str(), value->c_str(), 1);
        else
            unsetenv(mName.c_str());
#endif
    }
    std::string mName;
    // Stays nullopt when the variable did not exist, so the destructor unsets it again and does
    // not leave it empty.
    std::optional<std::string> mWas;
};

}  // namespace

#ifndef _WIN32
TEST(StateFolder, FollowsTheXdgRules)
{
    struct Case {
        std::optional<std::string> state;
        std::optional<std::string> home;
        std::string folder;
    };
    // An unset, empty or relative XDG_STATE_HOME falls back to .local/state under HOME. If HOME is
    // missing or not absolute too, the answer is an empty string.
    const Case cases[] = {
        {std::string("/var/st"), std::string("/home/ann"), "/var/st/brisoka-level-ed"},
        {std::nullopt, std::string("/home/ann"), "/home/ann/.local/state/brisoka-level-ed"},
        {std::string(""), std::string("/home/ann"), "/home/ann/.local/state/brisoka-level-ed"},
        {std::string("relative/st"), std::string("/home/ann"), "/home/ann/.local/state/brisoka-level-ed"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, std::string("not/absolute"), ""},
    };
    for (const Case& c : cases) {
        // Both guards live for one pass of the loop, so the environment is restored before the
        // next case is set up.
        EnvVar state("XDG_STATE_HOME", c.state);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(plat::userStateFolder("brisoka-level-ed", "Brisoka Level Ed"), c.folder)
            << c.state.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
    EnvVar home("HOME", std::string("/home/ann"));
    EXPECT_EQ(plat::userHomeFolder(), "/home/ann");
}
#else
TEST(StateFolder, IsUnderTheLocalApplicationData)
{
    // Here the folder takes the second name, with its spaces; the XDG branch takes the first.
    EnvVar local("LOCALAPPDATA", std::string("C:\\Users\\ann\\AppData\\Local"));
    EXPECT_EQ(plat::userStateFolder("brisoka-level-ed", "Brisoka Level Ed"),
              "C:\\Users\\ann\\AppData\\Local\\Brisoka Level Ed");
    EXPECT_EQ(plat::userHomeFolder(), "");
}
#endif

TEST(FileLock, OneHolderAtATimeUntilReleased)
{
    const std::string folder = makeTempDir();
    std::string first;
    std::string second;
    std::string error;
    // The call hands back a bare file name, not a path, so the checks below join it to the folder.
    plat::FileLock* a = plat::createLockedFile(folder.c_str(), ".lock", first, error);
    ASSERT_NE(a, nullptr) << error;
    plat::FileLock* b = plat::createLockedFile(folder.c_str(), ".lock", second, error);
    ASSERT_NE(b, nullptr) << error;
    EXPECT_NE(first, second) << "names of their own";
    EXPECT_EQ(fs::path(first).extension(), ".lock");
    EXPECT_TRUE(fs::exists(fs::path(folder) / first));

    const std::string path = (fs::path(folder) / first).string();
    bool busy = false;
    // The lock is refused even to the process that already holds it, and busy tells this refusal
    // from other failures.
    EXPECT_EQ(plat::lockFile(path.c_str(), busy, error), nullptr) << "held";
    EXPECT_TRUE(busy);
    EXPECT_TRUE(plat::touchLock(a));

    // The second argument says whether the file is deleted along with the release. Keeping it lets
    // the next call lock an existing file.
    plat::releaseLock(a, false);
    EXPECT_TRUE(fs::exists(path)) << "released, kept";
    // busy is still true from the refused attempt, so the check below proves that a successful
    // call clears it.
    plat::FileLock* again = plat::lockFile(path.c_str(), busy, error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_FALSE(busy);
    plat::releaseLock(again, true);
    EXPECT_FALSE(fs::exists(path)) << "released and removed";

    // A missing file is made and locked.
    const std::string fresh = (fs::path(folder) / "fresh.lock").string();
    plat::FileLock* made = plat::lockFile(fresh.c_str(), busy, error);
    ASSERT_NE(made, nullptr) << error;
    EXPECT_TRUE(fs::exists(fresh));
    plat::releaseLock(made, true);
    plat::releaseLock(b, true);
    // Three lock files were made here; an empty folder shows that each release removed its own and
    // nothing else was left behind.
    EXPECT_TRUE(fs::is_empty(folder));

    // A folder that is not there: no lock, with the reason.
    const std::string missing = folder + "/none";
    EXPECT_EQ(plat::createLockedFile(missing.c_str(), ".lock", first, error), nullptr);
    EXPECT_FALSE(error.empty());
    // Fails because the folder is missing, not because of another holder, so busy must be false.
    EXPECT_EQ(plat::lockFile((missing + "/x.lock").c_str(), busy, error), nullptr);
    EXPECT_FALSE(busy);
}
