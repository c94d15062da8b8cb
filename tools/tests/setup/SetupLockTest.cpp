// tools/setup.sh beside another install that holds the package manager: it waits for the locks, tells the console
// once, goes on when they are released and gives up with a clear word once its bound has passed. apt-get runs for
// real, on a package state of the test's own (APT_CONFIG) in which one package the set-up wants is made missing.
#include "tools/tests/support/ScriptFiles.h"

#include <gtest/gtest.h>

#include <boost/process.hpp>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;
using tools::testing::countOf;
using tools::testing::eventually;
using tools::testing::fileText;
using tools::testing::writeScript;

const char* const told = "setup: another install holds the package manager";

// apt's folders in the test's own folder, with the machine's installed packages, no sources and the programs the
// set-up calls: dpkg-query, which tells "cmake" missing; apt-get, the real one logging each call and its end; sudo,
// which runs its arguments as they are.
class PackageState {
public:
    explicit PackageState(const fs::path& folder) : folder_(folder)
    {
        for (const char* sub : {"lists/partial", "cache/archives/partial", "dpkg/updates", "etc/sources.list.d",
                                "etc/apt.conf.d", "log", "bin", "lua/src"})
            fs::create_directories(folder / sub);
        fs::copy_file("/var/lib/dpkg/status", folder / "dpkg/status");
        std::ofstream(folder / "etc/sources.list");
        std::ofstream(folder / "lua/src/lua.h");
        const std::string at = folder.string();
        std::ofstream(config()) << "Dir::State::lists \"" << at << "/lists/\";\n"
                                << "Dir::State::status \"" << at << "/dpkg/status\";\n"
                                << "Dir::Cache \"" << at << "/cache/\";\n"
                                << "Dir::Etc::sourcelist \"" << at << "/etc/sources.list\";\n"
                                << "Dir::Etc::sourceparts \"" << at << "/etc/sources.list.d/\";\n"
                                << "Dir::Etc::parts \"" << at << "/etc/apt.conf.d/\";\n"
                                << "Dir::Log \"" << at << "/log/\";\n";
        writeScript(folder / "bin/dpkg-query",
                    "for last; do :; done\n"
                    "[ \"$last\" = cmake ] && echo 'unknown ok not-installed' || echo 'install ok installed'\n");
        writeScript(folder / "bin/apt-get", "echo \"$*\" >>'" + calls().string() + "'\n" +
                                                bp::search_path("apt-get").string() + " \"$@\"\n"
                                                "status=$?\necho \"ended $status\" >>'" + calls().string() +
                                                "'\nexit $status\n");
        writeScript(folder / "bin/sudo", "exec \"$@\"\n");
    }

    fs::path config() const { return folder_ / "apt.conf"; }
    fs::path listsLock() const { return folder_ / "lists/lock"; }
    fs::path frontendLock() const { return folder_ / "dpkg/lock-frontend"; }
    // The apt-get calls made so far: each one's arguments, then "ended STATUS".
    fs::path calls() const { return folder_ / "apt-get.log"; }

    // The set-up with this state, waiting for the locks at most `bound` seconds.
    bp::environment environment(int bound) const
    {
        bp::environment variables = boost::this_process::environment();
        variables["PATH"] = (folder_ / "bin").string() + ":" + variables["PATH"].to_string();
        variables["APT_CONFIG"] = config().string();
        variables["LUA_SOURCE_CACHE"] = (folder_ / "lua").string();
        variables["SETUP_LOCK_WAIT"] = std::to_string(bound);
        return variables;
    }

private:
    fs::path folder_;
};

// A lock of the kind apt-get takes, held by this process until released.
class HeldLock {
public:
    explicit HeldLock(const fs::path& file) : descriptor_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        held_ = descriptor_ >= 0 && ::fcntl(descriptor_, F_SETLK, &lock) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }
    void release()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_;
    bool held_ = false;
};

class SetupRun : public tools::testing::ScriptRun {
public:
    SetupRun(const fs::path& folder, const PackageState& state, int bound)
        : ScriptRun(SETUP_SCRIPT, {}, state.environment(bound), folder / "setup")
    {
    }
};

// The package lists' lock held, then dpkg's front end's: the set-up waits for each before apt-get takes it, told once.
TEST(Setup, WaitsForThePackageManagerAnotherInstallHoldsAndTellsOnce)
{
    const fs::path folder = fs::temp_directory_path() / "released";
    const PackageState state(folder);
    HeldLock lists(state.listsLock());
    HeldLock frontend(state.frontendLock());
    ASSERT_TRUE(lists.held() && frontend.held());
    SetupRun setup(folder, state, 600);

    ASSERT_TRUE(eventually([&] { return setup.errors().find(told) != std::string::npos || !setup.running(); }));
    ASSERT_TRUE(setup.running()) << "it did not wait:\n" << setup.errors();
    EXPECT_EQ(fileText(state.calls()), "") << "apt-get was called while the lists' lock was held";

    lists.release();
    ASSERT_TRUE(eventually([&] { return fileText(state.calls()).find("ended") != std::string::npos; }));
    EXPECT_EQ(fileText(state.calls()).find("install"), std::string::npos)
        << "apt-get install was called while dpkg's lock was held";
    frontend.release();

    EXPECT_EQ(setup.status(), 0) << setup.errors();
    EXPECT_NE(setup.out().find("setup: ready"), std::string::npos) << setup.out();
    EXPECT_EQ(countOf(setup.errors(), told), 1u) << setup.errors();
    const std::string calls = fileText(state.calls());
    EXPECT_EQ(calls.rfind("update", 0), 0u) << calls;
    EXPECT_NE(calls.find("install -y -qq --no-install-recommends cmake\nended 0\n"), std::string::npos) << calls;
}

// A lock held past the bound: the set-up ends with the lock's file and holder, told once that it waited, without
// calling apt-get.
TEST(Setup, GivesUpOnALockHeldPastItsBound)
{
    const fs::path folder = fs::temp_directory_path() / "held";
    const PackageState state(folder);
    const HeldLock lists(state.listsLock());
    ASSERT_TRUE(lists.held());
    SetupRun setup(folder, state, 2);

    EXPECT_EQ(setup.status(), 1) << setup.errors();
    const std::string errors = setup.errors();
    EXPECT_EQ(countOf(errors, told), 1u) << errors;
    EXPECT_NE(errors.find(state.listsLock().string() + " is still held by process " + std::to_string(::getpid()) +
                          " ("),
              std::string::npos)
        << errors;
    EXPECT_EQ(fileText(state.calls()), "");
}

}
