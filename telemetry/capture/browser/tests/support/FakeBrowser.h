// A browser's remote-debugging endpoint on 127.0.0.1 for tests: records the client's requests and answers as told.
#pragma once

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace telemetry::testing {

// Runs a WebSocket server on its own thread so that a test can play the browser's side of a
// conversation. The server's handlers store the connection, requests, user agent and close code
// under one mutex and signal a condition variable. The test's thread waits on that variable or
// copies the values out under the same mutex. Replies go out through the latest connection, either
// from the request callback or straight from the test.
class FakeBrowser {
public:
    using Server = websocketpp::server<websocketpp::config::asio>;

    // Called on the server's thread for each request; may call `send`.
    std::function<void(const std::string& request)> onRequest;

    FakeBrowser()
    {
        server_.clear_access_channels(websocketpp::log::alevel::all);
        server_.clear_error_channels(websocketpp::log::elevel::all);
        server_.init_asio();
        server_.set_reuse_addr(true);
        server_.set_open_handler([this](websocketpp::connection_hdl connection) {
            std::lock_guard<std::mutex> guard(lock_);
            connection_ = connection;
            userAgent_ = server_.get_con_from_hdl(connection)->get_request_header("User-Agent");
            changed_.notify_all();
        });
        server_.set_message_handler([this](websocketpp::connection_hdl, Server::message_ptr message) {
            {
                // This scope ends before the callback runs. The callback may call send, which
                // takes the same non-recursive mutex and would deadlock if it were still held
                // here.
                std::lock_guard<std::mutex> guard(lock_);
                requests_.push_back(message->get_payload());
                changed_.notify_all();
            }
            // Read without the lock, so a test should set the callback before its client connects.
            if (onRequest)
                onRequest(message->get_payload());
        });
        server_.set_close_handler([this](websocketpp::connection_hdl connection) {
            std::lock_guard<std::mutex> guard(lock_);
            closeCode_ = server_.get_con_from_hdl(connection)->get_remote_close_code();
            changed_.notify_all();
        });
        // Port 0 lets the system choose a free port, which is read back below for the URL, so
        // several servers can run side by side.
        server_.listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        websocketpp::lib::asio::error_code error;
        port_ = server_.get_local_endpoint(error).port();
        server_.start_accept();
        // Started last, once the handlers and port are set, so the server's thread never sees them
        // half prepared.
        thread_ = std::thread([this] { server_.run(); });
    }

    ~FakeBrowser()
    {
        // No new connections are taken, then stopping the server makes its run call return, which
        // lets the join finish. Destroying a thread that is still joinable would end the process.
        server_.stop_listening();
        server_.stop();
        thread_.join();
    }

    // The handlers and the thread capture this object's address, so it must not be copied.
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/devtools/page/1"; }

    // Sends one message to the connected client.
    void send(const std::string& text)
    {
        websocketpp::connection_hdl connection;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Only the handle is copied under the lock; the sending happens outside it. The handle
            // is a weak pointer and does not keep the connection alive.
            connection = connection_;
        }
        std::error_code error;
        // With an error argument a failed send does not throw. The error is dropped, so a test
        // learns of a lost message only by what its client does.
        server_.send(connection, text, websocketpp::frame::opcode::text, error);
    }

    // An empty weak pointer counts as expired, so this holds only once the open handler has stored
    // a connection that still exists.
    bool waitForConnection() { return waitUntil([&] { return !connection_.expired(); }); }
    bool waitForRequest(const std::string& request)
    {
        // Searches all requests so far for an exact match, so one that arrived before the wait
        // began counts too.
        return waitUntil([&] { return std::find(requests_.begin(), requests_.end(), request) != requests_.end(); });
    }
    // The close code the client sent; 0 when it has not closed within the wait.
    uint16_t waitForClose()
    {
        // The wait's result is not needed: after a timeout the code is still 0. The lock is taken
        // again because the wait released it on returning.
        waitUntil([&] { return closeCode_ != 0; });
        std::lock_guard<std::mutex> guard(lock_);
        return closeCode_;
    }

    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

    std::string userAgent() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return userAgent_;
    }

private:
    template <typename Condition>
    bool waitUntil(Condition condition)
    {
        std::unique_lock<std::mutex> guard(lock_);
        // The condition runs with the mutex held, so it may read the shared fields but must not
        // lock. It is checked before the first wait, and after 20 seconds its current value is
        // returned.
        return changed_.wait_for(guard, std::chrono::seconds(20), condition);
    }

    Server server_;
    std::thread thread_;
    uint16_t port_ = 0;
    // Mutable so that the const getters can lock it.
    mutable std::mutex lock_;
    std::condition_variable changed_;
    websocketpp::connection_hdl connection_;
    std::vector<std::string> requests_;
    std::string userAgent_;
    uint16_t closeCode_ = 0;
};

}
