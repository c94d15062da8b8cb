// What the tests of the project's shell scripts share: scripts written into a stand-in checkout, runs of a script going
// on while the test looks at them, counts of a text in their output, and waits with a deadline.
#pragma once

#include <boost/process.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tools::testing {

// A shell script of the text, runnable by its owner.
inline void writeScript(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file) << "#!/bin/sh\n" << text;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// How often `part` occurs in `text`, overlapping occurrences too.
inline std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Whether the condition holds within a minute, looked at every 20 ms.
template <typename Condition>
bool eventually(Condition condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        if (condition())
            return true;
    return condition();
}

// The whole text of a file; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of `bash SCRIPT ARGUMENTS...` in the environment, going on while the test looks at it; its output and
// errors go to FILES.out and FILES.err. Ended when the test lets it go.
class ScriptRun {
public:
    ScriptRun(const std::filesystem::path& script, std::vector<std::string> arguments,
              const boost::process::environment& environment, const std::filesystem::path& files)
        : out_(files.string() + ".out"), errors_(files.string() + ".err"),
          child_(boost::process::search_path("bash"), withScript(script, std::move(arguments)), environment,
                 boost::process::std_in < boost::process::null, boost::process::std_out > out_.string(),
                 boost::process::std_err > errors_.string())
    {
    }
    ~ScriptRun()
    {
        if (child_.running())
            child_.terminate();
    }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    bool running() { return child_.running(); }
    // Its exit status once it has ended, within the tests' deadline; -1 when it has not.
    int status()
    {
        if (!eventually([this] { return !child_.running(); }))
            return -1;
        child_.wait();
        return child_.exit_code();
    }
    std::string out() const { return fileText(out_); }
    std::string errors() const { return fileText(errors_); }

private:
    static std::vector<std::string> withScript(const std::filesystem::path& script, std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), script.string());
        return arguments;
    }

    std::filesystem::path out_;
    std::filesystem::path errors_;
    boost::process::child child_;
};

}
