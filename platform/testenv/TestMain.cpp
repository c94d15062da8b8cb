// Test entry: every test process runs with a HOME and a TMPDIR of its own, removed at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path makePrivateFolder(const std::filesystem::path& parent, const char* tag)
{
    std::string pattern = (parent / (std::string("profiler-test-") + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder under " + parent.string());
    return pattern;
}

class PrivateFolders {
public:
    PrivateFolders()
    {
        const char* base = std::getenv("TMPDIR");
        const std::filesystem::path parent = base && *base ? base : "/tmp";
        home_ = makePrivateFolder(parent, "home");
        tmp_ = makePrivateFolder(parent, "tmp");
        setenv("HOME", home_.c_str(), 1);
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
        std::filesystem::remove_all(tmp_, ignored);
    }

private:
    std::filesystem::path home_;
    std::filesystem::path tmp_;
};

}

int main(int argc, char** argv)
{
    PrivateFolders folders;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
