// The hand-over between a second start and the running instance: the message, the socket and its guards.
#include "app/core/HandOverMessage.h"
#include "app/core/HandOverServer.h"
#include "app/core/SingleInstance.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using pelisca::HandOver;
using pelisca::HandOverStatus;

// Checks the hand-over from the byte format up to the lock. Word copies a number's four bytes in
// the machine's own order, and malformed messages are put together from such words. The socket
// tests run a real server in this process: it works through the Qt event loop of the test's
// thread, so that thread has to pump events while a sender runs in another. The last test holds
// the lock without a server and reads what the waiting start logs.
std::string Word(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

TEST(HandOverMessage, KeepsEachArgumentWhole)
{
    // A space, an empty argument and one that looks like an option: each would be lost or changed
    // by joining and splitting on blanks.
    const HandOver sent{"/home/u/My Folder", {"My Files.kvl", "", "--debugmenu"}};
    const std::string message = pelisca::EncodeHandOver(sent);
    ASSERT_EQ(pelisca::CheckHandOver(message), HandOverStatus::complete);
    const std::optional<HandOver> received = pelisca::DecodeHandOver(message);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->folder, sent.folder);
    EXPECT_EQ(received->arguments, sent.arguments);
    // A stream socket may deliver a message in pieces, so every proper prefix, from no bytes to
    // all but the last, must ask for more rather than be refused.
    for (size_t cut = 0; cut < message.size(); ++cut)
        EXPECT_EQ(pelisca::CheckHandOver(message.substr(0, cut)), HandOverStatus::incomplete) << cut;
}

TEST(HandOverMessage, RefusesWhatIsNotOne)
{
    const std::string good = pelisca::EncodeHandOver({"/", {"a"}});
    // A message is a tag word, a word with the payload's length, then the payload. Each entry
    // breaks one rule; Word(2) + "ab", for instance, has the right length but no closing zero.
    const std::pair<const char*, std::string> bad[] = {
        {"another tag", Word(0x12345678) + good.substr(4)},
        {"bytes past the payload", good + "x"},
        {"a payload not ended by a zero", Word(pelisca::kHandOverTag) + Word(2) + "ab"},
        {"an empty payload", Word(pelisca::kHandOverTag) + Word(0)},
        {"a length over the limit", Word(pelisca::kHandOverTag) + Word(1 << 20)},
    };
    for (const auto& [name, message] : bad)
        EXPECT_EQ(pelisca::CheckHandOver(message), HandOverStatus::bad) << name;
    // The encoder reports what it cannot send by an empty string: here 70000 bytes are too many,
    // and below a zero byte inside an argument would read as its end. The explicit length 3 keeps
    // that zero in the string.
    EXPECT_TRUE(pelisca::EncodeHandOver({"/", {std::string(70000, 'a')}}).empty());
    EXPECT_TRUE(pelisca::EncodeHandOver({"/", {std::string("a\0b", 3)}}).empty());
}

// Handles this thread's Qt events in rounds of about 20 ms until the condition holds, and gives
// false once the time is up. The condition is tested before the clock, so one that already holds
// succeeds without any event being handled.
bool PumpUntil(const std::function<bool()>& done, double seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Opens a bare client connection for sending bytes that are no proper hand-over. The caller closes
// the descriptor; -1 means that no connection was made.
int Connect(const fs::path& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the field is copied; the structure was zeroed, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class InstanceSocket : public testing::Test {
protected:
    void Serve(uid_t allowed, int idleMs = 5000)
    {
        const int fd = pelisca::ListenOnInstanceSocket(socket);
        ASSERT_GE(fd, 0);
        server = std::make_unique<pelisca::HandOverServer>(
            fd, allowed, [this](const HandOver& handOver) { received.push_back(handOver); }, idleMs);
    }
    // Sends from another thread while this one serves.
    bool Send(const HandOver& handOver)
    {
        // The async policy forces a thread of its own. A deferred call would run only inside
        // get(), blocking the very thread that has to serve it.
        auto sent = std::async(std::launch::async, [&] {
            return pelisca::SendHandOver(socket, pelisca::EncodeHandOver(handOver), 5000);
        });
        // A wait of zero seconds only asks whether the sender has finished, so the server gets its
        // events between the questions.
        PumpUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return sent.get();
    }

    fs::path folder = *pelisca::InstanceFolder();
    // Built from the folder above, which must therefore stay declared first.
    fs::path socket = pelisca::InstanceSocketPath(folder);
    std::unique_ptr<pelisca::HandOverServer> server;
    std::vector<HandOver> received;
};

TEST_F(InstanceSocket, IsPrivateAndTakesWholeMessages)
{
    Serve(::getuid());
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    // The mask leaves out the file type bits that st_mode also carries; 0600 lets only the owner
    // connect.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(Send({"/work", {"My Files.kvl"}}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].arguments, std::vector<std::string>{"My Files.kvl"});
}

TEST_F(InstanceSocket, DropsGarbageAndSilentPeersAndGoesOnServing)
{
    // A limit of 300 ms ends the silent peer well within the ten seconds that the pump allows.
    Serve(::getuid(), 300);
    const int garbage = Connect(socket);
    ASSERT_GE(garbage, 0);
    ASSERT_EQ(::write(garbage, "GET / HTTP/1.0\r\n\r\n", 18), 18);
    const int silent = Connect(socket);
    ASSERT_GE(silent, 0);
    // Only the tag of a valid message: incomplete but not wrong, so nothing but the time limit can
    // end this connection.
    ASSERT_EQ(::write(silent, Word(pelisca::kHandOverTag).data(), 4), 4);
    // Receiving gives 0 once the other side has closed; while the connection is open and quiet,
    // MSG_DONTWAIT makes it -1 and the pumping goes on.
    char byte = 0;
    // Both are closed by the receiver without an answer: the garbage at once, the silent one after its limit.
    auto closed = [&](int fd) { return PumpUntil([&] { return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0; }); };
    EXPECT_TRUE(closed(garbage));
    EXPECT_TRUE(closed(silent));
    ::close(garbage);
    ::close(silent);
    EXPECT_TRUE(Send({"/", {"a.kvl"}}));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(InstanceSocket, RefusesAnotherUser)
{
    // The connection comes from the test's own user, so allowing only the next user number makes
    // that user the stranger.
    Serve(::getuid() + 1);
    EXPECT_FALSE(Send({"/", {"a.kvl"}}));
    EXPECT_TRUE(received.empty());
}

TEST(InstanceLock, IsHeldByOneAndTheSecondStartGivesUpAfterItsTries)
{
    const fs::path folder = *pelisca::InstanceFolder();
    pelisca::InstanceLock first(folder);
    ASSERT_TRUE(first.Held());
    EXPECT_FALSE(pelisca::InstanceLock(folder).Held());
    const fs::path log = fs::path(std::getenv("TMPDIR")) / "console.log";
    qelcore::utility::SetConsoleLogFile(log);
    // The lock is held but nobody serves the socket, so each of the 3 tries logs the waiting line
    // and the launching line follows once.
    const bool handedOver = pelisca::HandOverToRunningInstance(pelisca::InstanceSocketPath(folder), {"/", {}}, 3, 10);
    qelcore::utility::SetConsoleLogFile({});
    EXPECT_FALSE(handedOver);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string waiting = "Somebody else has the app mutex. Waiting to find his window.\r\n";
    EXPECT_EQ(text.str(), waiting + waiting + waiting +
                              "Launching even though somebody else has the app mutex. Beware of weird behavior...\r\n");
}

}
