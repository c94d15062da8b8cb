// The host services: 100,000 names through the demangler beside a plain loop on a raw pipe to the same
// c++filt, and URL round trips through General.openURLAsync beside blocking Asio GETs of the same page
// from a local server. Prints figures, asserts nothing.
#include "app/host/Demangler.h"
#include "app/host/GeneralLibrary.h"

#include "platform/subprocess/ProgramSearch.h"

#include "kernel/Tessivar.h"

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr int nameCount = 100'000;
constexpr int roundTrips = 2'000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds names in the Itanium C++ scheme, where each part is preceded by its length. For i = 100
// the parts are space3 and call100, giving _ZN6space37call100Eif, which reads as
// space3::call100(int, float). The number in the function part makes every name distinct.
std::vector<std::string> mangledNames()
{
    std::vector<std::string> names;
    names.reserve(nameCount);
    for (int i = 0; i < nameCount; ++i) {
        const std::string space = "space" + std::to_string(i % 97), function = "call" + std::to_string(i);
        names.push_back("_ZN" + std::to_string(space.size()) + space + std::to_string(function.size()) + function +
                        "Eif");
    }
    return names;
}

// The same exchange with nothing between the loop and the pipes; answers counted by their bytes.
double rawPipeSeconds(const std::string& program, const std::vector<std::string>& names, size_t& answerBytes)
{
    int input[2], output[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. A child holding the write end
    // of its own input would never see it end, and the final waitpid would not return. The copies
    // made by dup2 on 0 and 1 stay open across the exec.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. The parent's copy of the output's write end has to go,
    // or a read could not report the end of the pipe once the child is gone.
    close(input[0]);
    close(output[1]);
    if (spawned != 0)
        return -1;
    // Started after the spawn, so starting the process is not part of the figure.
    const Clock::time_point start = Clock::now();
    char buffer[4096];
    size_t buffered = 0, used = 0;
    // A strict exchange: one line out, then its whole answer in, before the next name. Neither
    // pipe can fill up while the other side waits.
    for (const std::string& name : names) {
        const std::string line = name + '\n';
        if (write(input[1], line.data(), line.size()) != ssize_t(line.size()))
            break;
        for (bool ended = false; !ended;) {
            // Reads again when the buffer is used up; bytes that arrived beyond one newline stay
            // for the next answer.
            if (used == buffered) {
                const ssize_t got = read(output[0], buffer, sizeof buffer);
                if (got <= 0)
                    break;
                buffered = size_t(got);
                used = 0;
            }
            ended = buffer[used++] == '\n';
            ++answerBytes;
        }
    }
    const double seconds = secondsSince(start);
    // Closing the input tells the child that no more names come, so it ends; this has to happen
    // before waitpid.
    close(input[1]);
    close(output[0]);
    waitpid(child, nullptr, 0);
    return seconds;
}

void benchDemangler()
{
    const std::string program = platform::findProgramOnPath("c++filt").string();
    if (program.empty()) {
        std::printf("demangler: no c++filt on PATH\n");
        return;
    }
    const std::vector<std::string> names = mangledNames();
    // The start call is made before the clock, as the raw loop also leaves its spawn out.
    pelisca::StartDemangler();
    size_t demangledBytes = 0;
    Clock::time_point start = Clock::now();
    // The extra 1 stands for the newline that the raw loop counts with each answer, so the two
    // byte totals agree when the answers do.
    for (const std::string& name : names)
        demangledBytes += pelisca::DemangleBrisalName(name).size() + 1;
    const double demangler = secondsSince(start);
    pelisca::StopDemangler();
    size_t rawBytes = 0;
    const double raw = rawPipeSeconds(program, names, rawBytes);
    std::printf("demangler: %d names through DemangleBrisalName %.3f s (%.1f us a name, %zu bytes)\n", nameCount, demangler,
                demangler / nameCount * 1e6, demangledBytes);
    std::printf("demangler: %d names on a raw pipe to %s %.3f s (%.1f us a name, %zu bytes)  x_raw %.2f\n", nameCount,
                program.c_str(), raw, raw / nameCount * 1e6, rawBytes, demangler / raw);
}

// Answers every connection with a two-byte page, one at a time, until the context stops.
class PageServer {
public:
    // Port 0 lets the system pick a free port, which port() then reports. The acceptor is already
    // listening when the constructor returns, so a client may connect before the thread reaches
    // accept.
    PageServer() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)), thread_([this] { serve(); }) {}
    // A last connection wakes the blocked accept.
    ~PageServer()
    {
        // Set before the waking connection, so that the thread finds it true when accept returns.
        // The join then keeps the members alive until the thread has left them.
        stopping_ = true;
        boost::system::error_code ignored;
        tcp::socket(io_).connect({asio::ip::address_v4::loopback(), port()}, ignored);
        thread_.join();
    }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }

private:
    void serve()
    {
        for (;;) {
            tcp::socket socket(io_);
            boost::system::error_code error;
            acceptor_.accept(socket, error);
            if (error || stopping_)
                return;
            asio::streambuf request;
            // Waits for the blank line that ends the request headers. Connections are served in
            // turn, so a client that sends less holds up those behind it.
            asio::read_until(socket, request, "\r\n\r\n", error);
            // The length matches the two bytes of the body, and the close header tells the client
            // that each request needs a new connection.
            const std::string page = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            asio::write(socket, asio::buffer(page), error);
            socket.shutdown(tcp::socket::shutdown_both, error);
        }
    }

    // Members are initialized in this order: the acceptor needs the context, and the thread comes
    // last because it uses all the others as soon as it starts.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The main thread's queue: the URL completions wait here until the loop serves them.
class MainQueue final : public platform::Executor {
public:
    void post(std::function<void()> work) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(work));
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex.
        posted_.notify_one();
    }
    // Serves work until the flag is set.
    void serveUntil(const bool& done)
    {
        // The flag is a plain bool, read without the lock, so it has to be set by work that runs
        // in this loop. A change from another thread would not wake the wait. Work still queued
        // when the flag is set stays there.
        while (!done) {
            std::unique_lock<std::mutex> lock(mutex_);
            posted_.wait(lock, [this] { return !queue_.empty(); });
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            // Released before the call, because the work may post again and the mutex is not
            // recursive.
            lock.unlock();
            work();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

// Set by the Lua function finish and watched by serveUntil; it has to be false again before
// another round of requests.
bool scriptDone = false;

int finish(lua_State*)
{
    scriptDone = true;
    return 0;
}

double asyncRoundTripSeconds(const std::string& host)
{
    ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Main Universe");
    lua_State* L = ZtLuaState_open(universe);
    luaL_openlibs(L);
    const auto queue = std::make_shared<MainQueue>();
    pelisca::OpenGeneralLibrary(L, {queue, false});
    lua_register(L, "finish", finish);
    // Each completion starts the next request, so one is under way at a time, as in the blocking
    // loop. The last line starts the first request and the callback the other 1,999; when left
    // reaches 0, finish ends the serving.
    const std::string chunk = "local host, n, failures = ... local left = n\n"
                              "local function next(ok) if not ok then failures = failures + 1 end\n"
                              "  left = left - 1 if left == 0 then finish() else General.openURLAsync(host, '/', next) end end\n"
                              "General.openURLAsync(host, '/', next)";
    luaL_loadstring(L, chunk.c_str());
    lua_pushstring(L, host.c_str());
    lua_pushinteger(L, roundTrips);
    lua_pushinteger(L, 0);
    const Clock::time_point start = Clock::now();
    // The call returns once the first request has been handed over. The completions run in
    // serveUntil on this same thread, which is why the Lua state needs no lock.
    lua_pcall(L, 3, 0, 0);
    queue->serveUntil(scriptDone);
    const double seconds = secondsSince(start);
    ZtLuaState_close(L);
    ZtLuaUniverse_close(universe);
    return seconds;
}

double blockingGetSeconds(unsigned short port)
{
    asio::io_context io;
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < roundTrips; ++i) {
        tcp::socket socket(io);
        socket.connect({asio::ip::address_v4::loopback(), port});
        asio::write(socket, asio::buffer(request));
        std::string response;
        boost::system::error_code error;
        // The server closes after each page, so the read ends with an end-of-file error. Passing
        // the error variable keeps that expected end from throwing, while connect and write throw
        // on failure.
        asio::read(socket, asio::dynamic_buffer(response), error);
    }
    return secondsSince(start);
}

void benchUrlRequests()
{
    const PageServer server;
    const double async = asyncRoundTripSeconds("127.0.0.1:" + std::to_string(server.port()));
    // Without this the second run would return from serveUntil at once and time almost nothing.
    scriptDone = false;
    const double named = asyncRoundTripSeconds("localhost:" + std::to_string(server.port()));
    const double blocking = blockingGetSeconds(server.port());
    std::printf("url requests: %d openURLAsync round trips %.3f s (%.0f a second)\n", roundTrips, async,
                roundTrips / async);
    std::printf("url requests: %d openURLAsync round trips to \"localhost\", resolved each time, %.3f s (%.0f a second)\n",
                roundTrips, named, roundTrips / named);
    // The ratio is the asynchronous time over the blocking time: 0.3 s against 0.2 s prints 1.50,
    // and a value above 1 means that openURLAsync took longer.
    std::printf("url requests: %d blocking Asio GETs %.3f s (%.0f a second)  x_blocking %.2f\n", roundTrips, blocking,
                roundTrips / blocking, async / blocking);
}

}

int main()
{
    // Comes before any Lua universe is opened, which happens inside the URL part.
    KrInit();
    benchDemangler();
    benchUrlRequests();
}
