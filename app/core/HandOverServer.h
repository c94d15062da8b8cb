// The running instance's side of the hand-over: messages read from the instance socket inside the event loop.
#pragma once

#include "app/core/HandOverMessage.h"

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pelisca {

class HandOverServer {
public:
    using Receiver = std::function<void(const HandOver& handOver)>;

    // Serves the listening socket (and owns it) with the event loop of the calling thread. Only peers of the user
    // `allowedUid` are read; each connection gets 64 KiB and 5 seconds without data; the loop never waits on one.
    // A whole message is answered with one byte, then given to the receiver; bad data closes the connection.
    HandOverServer(int listeningFd, uid_t allowedUid, Receiver receiver, int idleLimitMs = 5000);
    ~HandOverServer();
    HandOverServer(const HandOverServer&) = delete;
    HandOverServer& operator=(const HandOverServer&) = delete;

private:
    struct Connection;
    void Accept();
    void Read(int fd);
    void Drop(int fd);

    int listeningFd_;
    uid_t allowedUid_;
    Receiver receiver_;
    int idleLimitMs_;
    struct Listener;
    std::unique_ptr<Listener> listener_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    std::vector<std::unique_ptr<Connection>> retired_;
};

}
