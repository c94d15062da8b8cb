// The browser client over websocketpp: its handler, its endpoint and the client thread that runs the connection.
#include "telemetry/capture/browser/WebkitClient_impl.h"

#include "telemetry/capture/RunBuilderAttachment.h"
#include "telemetry/capture/TelemetryListener.h"
#include "telemetry/capture/browser/BrowserClientThreads.h"
#include "telemetry/capture/browser/RdpFormat.h"
#include "telemetry/capture/browser/SessionNameRecord.h"
#include "telemetry/capture/browser/WebkitClientHandler.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "platform/sockets/CloseOnExecSockets.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>

namespace telemetry {

namespace {

using Endpoint = websocketpp::client<websocketpp::config::asio_client>;

const char* const userAgent = "WebSocket++/0.2.0 Morvane-Pelisca/1.0";

class AsioConnection final : public WebkitConnection {
public:
    explicit AsioConnection(Endpoint::connection_ptr connection) : connection_(std::move(connection)) {}

    std::error_code send(const std::string& text) override
    {
        return connection_->send(text, websocketpp::frame::opcode::text);
    }

    std::error_code close(uint16_t code) override
    {
        std::error_code error;
        connection_->close(code, "", error);
        return error;
    }

private:
    Endpoint::connection_ptr connection_;
};

// At shutdown, after the runs are closed: the time the closing handshakes get, then the time the stopped loops get.
constexpr std::chrono::milliseconds closingGrace(1000);
constexpr std::chrono::milliseconds stopBound(2000);

// The client threads, which shutdown ends before the process does: a connection's loop running into the process's
// exit would use what the exit has destroyed.
BrowserClientThreads& clientThreads()
{
    static BrowserClientThreads* threads = [] {
        auto* made = new BrowserClientThreads;  // a thread left behind may still end during exit
        addCaptureSourceShutdown([made] {
            if (!made->stopAll(closingGrace, stopBound))
                std::cerr << "Error: a browser client thread did not end at shutdown" << std::endl;
        });
        return made;
    }();
    return *threads;
}

// Runs one handler callback; a failure is printed and does not unwind the connection's loop.
template <typename Callback>
void guarded(Callback callback)
{
    try {
        callback();
    } catch (const std::exception& failure) {
        std::cerr << "Exception: " << failure.what() << std::endl;
    }
}

}

// What the client thread needs after the client object is gone.
struct WebkitClient_impl::Session {
    Endpoint endpoint;
};

WebkitClient_impl::WebkitClient_impl(std::unique_ptr<TelemetryDataBaseBuilder> builder, TelemetryDataBase& database)
    : builder_(std::move(builder)),
      handler_(std::make_shared<WebkitClientHandler>(&database, nullptr)),
      session_(std::make_shared<Session>())
{
}

WebkitClient_impl::~WebkitClient_impl()
{
    handler_->abandon();
}

void WebkitClient_impl::connect(const std::string& url)
{
    Endpoint& endpoint = session_->endpoint;
    WebkitClientHandler* handler = handler_.get();
    try {
        endpoint.clear_access_channels(websocketpp::log::alevel::all);
        endpoint.clear_error_channels(websocketpp::log::elevel::all);
        endpoint.set_error_channels(websocketpp::log::elevel::rerror | websocketpp::log::elevel::fatal);
        endpoint.init_asio();
        endpoint.set_user_agent(userAgent);
        endpoint.set_max_message_size(maxBrowserMessageSize);
        // The connect opens its socket as Asio does, to be kept by programs started meanwhile: marked before the
        // handshake.
        endpoint.set_tcp_pre_init_handler([&endpoint](websocketpp::connection_hdl connection) {
            boost::system::error_code ignored;
            platform::keepFromChildren(endpoint.get_con_from_hdl(connection)->get_raw_socket(), ignored);
        });
        endpoint.set_open_handler([handler, &endpoint](websocketpp::connection_hdl connection) {
            guarded([&] { handler->on_open(std::make_shared<AsioConnection>(endpoint.get_con_from_hdl(connection))); });
        });
        endpoint.set_close_handler([handler, &endpoint](websocketpp::connection_hdl connection) {
            guarded([&] {
                const auto closed = endpoint.get_con_from_hdl(connection);
                handler->on_close(closed->get_local_close_code(), closed->get_remote_close_code());
            });
        });
        endpoint.set_fail_handler(
            [handler, url](websocketpp::connection_hdl) { guarded([&] { handler->on_fail(url); }); });
        endpoint.set_message_handler([handler](websocketpp::connection_hdl, Endpoint::message_ptr message) {
            guarded([&] { handler->on_message(message->get_payload()); });
        });

        std::error_code error;
        const Endpoint::connection_ptr connection = endpoint.get_connection(url, error);
        if (error)
            throw std::system_error(error);
        endpoint.connect(connection);
    } catch (const std::exception& failure) {
        std::cerr << "Exception: " << failure.what() << std::endl;
        handler->on_fail(url);
        return;
    }

    startThread();
}

void WebkitClient_impl::startThread()
{
    auto loop = [session = session_, handler = handler_,
                 builder = std::shared_ptr<TelemetryDataBaseBuilder>(std::move(builder_))]() mutable {
        guarded([&] { session->endpoint.run(); });
        handler->endOfConnection();
        detachRunBuilder(static_cast<uint32_t>(handler->runIndex()));
        builder.reset();
        session.reset();
        handler.reset();
    };
    auto stop = [session = std::weak_ptr<Session>(session_)] {
        if (const std::shared_ptr<Session> running = session.lock())
            running->endpoint.stop();
    };
    try {
        clientThreads().start(std::move(loop), std::move(stop));
        running_ = true;
    } catch (const std::system_error& failure) {
        std::cerr << "Exception: " << failure.what() << std::endl;
    }
}

void WebkitClient_impl::send(const std::string& text)
{
    handler_->send(text);
}

void WebkitClient_impl::close(Run& run)
{
    const std::shared_ptr<WebkitClientHandler> handler = handler_;  // closing the file may free this client
    handler->close(run);
}

void WebkitClient_impl::enableSampler(bool enabled)
{
    handler_->enableSampler(enabled);
}

void WebkitClient_impl::setPendingText(std::string text)
{
    handler_->setPendingText(std::move(text));
}

void WebkitClient_impl::queueSessionNameRecord(std::string_view title, std::string_view pageUrl)
{
    setPendingText(sessionNameRecord(title, pageUrl));
}

void WebkitClient_impl::waitForAllClientThreads()
{
    clientThreads().waitUntilNone();
}

}
