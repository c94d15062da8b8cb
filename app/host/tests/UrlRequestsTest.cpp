// URL requests against a Python server: bodies, redirects, limits, time-outs and the one worker.
#include "app/host/UrlRequests.h"
#include "app/host/tests/TestHttpServer.h"

#include "platform/descriptors/tests/support/StartedProgramDescriptors.h"

#include <boost/system/system_error.hpp>

#include <gmock/gmock.h>

#include <sys/socket.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace pelisca::testing {
namespace {

using namespace std::chrono_literals;

// Turns a failed request into nullopt so that it can stand in a table of expected bodies. Only
// system errors are taken this way; another exception still ends the test.
std::optional<std::string> fetch(HttpClient& client, const std::string& host, const std::string& path)
{
    try {
        return FetchUrl(client, host, path);
    } catch (const boost::system::system_error&) {
        return std::nullopt;
    }
}

// Reads thread names from Linux's /proc, where a name is cut to 15 characters; "http request" has
// 12 and so compares whole.
size_t threadsNamed(const std::string& name)
{
    size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        count += comm == name;
    }
    return count;
}

// The connected socket of this process's that was not among those `before`, once there is one (20 s at most).
std::optional<std::string> newConnection(const std::map<int, std::string>& before)
{
    // Sockets are told apart by what the descriptor refers to, not by its number, because a number
    // is used again once closed.
    std::set<std::string> known;
    for (const auto& [descriptor, target] : before)
        known.insert(target);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (; std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        for (const auto& [descriptor, target] : platform::testing::ownDescriptors()) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            // getpeername succeeds only on a connected socket, which leaves out those that are
            // still connecting or merely listening.
            if (target.rfind("socket:", 0) == 0 && known.count(target) == 0
                && ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
                return target;
        }
    }
    return std::nullopt;
}

class UrlRequests : public ::testing::Test {
protected:
    // The check sits here because a skip in SetUp keeps the test body from running.
    void SetUp() override
    {
        if (server.port() == 0)
            GTEST_SKIP() << "no python3";
    }

    TestHttpServer server;
};

// One client takes all the rows, so a refused request must leave it fit for the next. Five
// redirects are followed and a sixth is not. A path with a line break in it fails instead of
// adding a header to the request.
TEST_F(UrlRequests, BodiesAreCutToTheirLengthAndRedirectsFollowedOnlyToTheSameHost)
{
    const struct {
        const char* path;
        std::optional<std::string> body;
    } cases[] = {
        {"/words", "  ok done"},
        {"/short", "12345"},
        {"/redirect/5", "arrived"},
        {"/redirect/6", std::nullopt},
        {"/elsewhere", std::nullopt},
        {"/secure", std::nullopt},
        {"/missing", std::nullopt},
        {"/big", std::nullopt},
        {"/big-length", std::nullopt},
        {"/words\r\nX-Injected: 1", std::nullopt},
    };
    HttpClient client;
    for (const auto& c : cases)
        EXPECT_EQ(fetch(client, server.host(), c.path), c.body) << c.path;
    EXPECT_EQ(fetch(client, "127.0.0.1:" + std::to_string(server.port()), "/redirect/1"), "arrived")
        << "the same address by another name of it";
}

TEST_F(UrlRequests, ASilentServerTimesOut)
{
    // The last limit is the time allowed, 300 ms. The bound of 5 s below is loose enough for a
    // slow machine and still shows that the limit was applied.
    HttpClient client(HttpLimits{64 * 1024, 1024, 300ms});
    const auto start = std::chrono::steady_clock::now();
    try {
        // Calls FetchUrl directly, since `fetch` would drop the error code that is checked here.
        FetchUrl(client, server.host(), "/silent");
        ADD_FAILURE() << "an answer";
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), boost::asio::error::timed_out) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(UrlRequests, OneWorkerServesRequestsInTheOrderTheyCame)
{
    // These are declared outside the worker's block because its thread writes to them through the
    // callback until the worker is gone.
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::string> bodies;
    std::set<std::thread::id> threads;
    size_t workers = 0;
    {
        UrlRequestWorker worker;
        for (int i = 0; i < 20; ++i) {
            worker.request(server.host(), "/slow/" + std::to_string(i), [&](std::optional<std::string> body) {
                std::lock_guard<std::mutex> lock(mutex);
                bodies.push_back(body.value_or("failed"));
                threads.insert(std::this_thread::get_id());
                done.notify_one();
            });
        }
        // Declared after the worker and so released before it, also when the assertion leaves
        // early. A callback waiting for the mutex can then finish while the worker shuts down.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, 30s, [&] { return bodies.size() == 20; }));
        // Counted while the worker still lives; after its block the same count has to be 0.
        workers = threadsNamed("http request");
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(bodies, expected);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_GE(workers, 1u) << "the worker, and Asio's resolver thread that it started";
    EXPECT_EQ(threadsNamed("http request"), 0u);
    HttpClient client;
    // Asks the server itself how many requests it had at one time, which the order of the bodies
    // alone would not prove.
    EXPECT_EQ(fetch(client, server.host(), "/most-at-once"), "1");
}

// The worker goes away with one request waiting on a silent server and another queued behind it.
// Its destructor has to cut the first short and drop the second, and neither callback may run.
TEST_F(UrlRequests, DroppingTheWorkerEndsTheRequestUnderWay)
{
    bool completed = false;
    const auto start = std::chrono::steady_clock::now();
    {
        UrlRequestWorker worker;
        worker.request(server.host(), "/silent", [&](std::optional<std::string>) { completed = true; });
        worker.request(server.host(), "/words", [&](std::optional<std::string>) { completed = true; });
        std::this_thread::sleep_for(100ms);  // lets the first request reach the server; the test holds either way
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Read without a lock, which is sound only because the worker's thread has ended by now.
    EXPECT_FALSE(completed);
}

// From "  ok done" the leading blanks are skipped and "ok" is returned. The space in the path is
// sent as `%20`, as the echoed "a%20b" shows. A missing page gives an empty word, whereas a host
// name throws, since only a numeric address is accepted.
TEST_F(UrlRequests, TheBlockingGetGivesTheBodysFirstWordFromAnAddress)
{
    EXPECT_EQ(FetchFirstWord("127.0.0.1", uint16_t(server.port()), "/words"), "ok");
    EXPECT_EQ(FetchFirstWord("127.0.0.1", uint16_t(server.port()), "/slow/a b"), "a%20b");
    EXPECT_EQ(FetchFirstWord("127.0.0.1", uint16_t(server.port()), "/missing"), "");
    EXPECT_THROW(FetchFirstWord("localhost", uint16_t(server.port()), "/words"), boost::system::system_error);
}

// By a name, whose addresses are tried in turn, and by an address.
TEST_F(UrlRequests, AProgramStartedWhileARequestWaitsGetsNoneOfItsSockets)
{
    for (const std::string& host : {server.host(), "127.0.0.1:" + std::to_string(server.port())}) {
        // Taken before the request starts, so its socket is the one that isn't in this list.
        const std::map<int, std::string> before = platform::testing::ownDescriptors();
        // The 60 s allowed here outlast the 20 s search below, so the request is still waiting
        // when the other program starts.
        HttpClient client(HttpLimits{64 * 1024, 1024, 60s});
        auto request = std::async(std::launch::async, [&] { return fetch(client, host, "/silent"); });
        const std::optional<std::string> connection = newConnection(before);
        const std::set<std::string> inherited = platform::testing::descriptorsOfAProgramStartedNow();
        // Stops the request and collects it before the assertion can leave the loop. The future
        // from std::async waits in its destructor, which could otherwise take until the time-out.
        client.stop();
        request.get();
        ASSERT_TRUE(connection) << host;
        EXPECT_EQ(inherited.count(*connection), 0u) << host << " " << *connection;
    }
}

}
}
