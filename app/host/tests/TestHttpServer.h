// The Python test server of the URL requests, running while this lives.
#pragma once

#include <boost/process.hpp>

#include <gtest/gtest.h>

#include <string>

namespace pelisca::testing {

// Starts the server as a child process and learns its port from the first line it prints. Tests
// must look at the port before using the host.
class TestHttpServer {
public:
    // Without python3 the port is 0.
    TestHttpServer()
    {
        namespace bp = boost::process;
        const auto python = bp::search_path("python3");
        if (python.empty())
            return;
        child_ = bp::child(python, HTTP_SERVER_SCRIPT, bp::std_in < input_, bp::std_out > output_);
        std::string line;
        // Waits until the server has printed its port, so requests can follow at once.
        if (std::getline(output_, line))
            port_ = std::stoi(line);
    }
    ~TestHttpServer()
    {
        // Closing the server's standard input comes before the wait, which counts on the server
        // ending when its input does.
        input_.close();
        input_.pipe().close();
        if (child_.valid())
            child_.wait();
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string host() const { return "localhost:" + std::to_string(port_); }

private:
    boost::process::opstream input_;
    boost::process::ipstream output_;
    boost::process::child child_;
    int port_ = 0;
};

}
