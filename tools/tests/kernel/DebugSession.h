// kernel-lua run with the debugger on a free loopback port, in a folder of its own, driven over
// HTTP as a script IDE drives it. Every answer is loaded by stock lua5.1 when the session ends.
#pragma once

#include <boost/process.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace kernel_lua::testing {

// The values of Lua expressions over the table a response returns (named t), each through
// tostring, as stock lua5.1 evaluates them; a response that does not load fails the test.
std::vector<std::string> responseValues(const std::string& body, const std::vector<std::string>& expressions);

class DebugSession {
public:
    // Runs kernel-lua --debugger 0 ARGUMENTS in the folder; started() tells whether it listens.
    DebugSession(const std::filesystem::path& folder, const std::vector<std::string>& arguments);
    // Ends a program still running; checks that every answer loads.
    ~DebugSession();
    DebugSession(const DebugSession&) = delete;
    DebugSession& operator=(const DebugSession&) = delete;

    bool started() const { return port_ != 0; }
    int port() const { return port_; }

    std::string get(const std::string& path);
    std::string post(const std::string& path, const std::string& body);
    // Values over the answer of a request (a POST when the body is not empty).
    std::vector<std::string> values(const std::string& path, const std::string& body,
        const std::vector<std::string>& expressions);
    // Asks /listThreads until the thread is halted (or, with halted false, known and running).
    bool waitUntilThread(int id, bool halted = true);
    // The exit status, once the program ended by itself.
    int finish();

    std::string out() const;
    std::string err() const;

private:
    std::string request(const std::string& method, const std::string& path, const std::string* body);

    std::filesystem::path folder_;
    boost::process::child child_;
    int port_ = 0;
    std::vector<std::string> answers_;
};

}
