// The debugger's HTTP server on CivetWeb.
#include "kernel/source/debugger/DebugServer.h"

#include "kernel/source/debugger/WebLibrary.h"

#include <civetweb.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace kernel::debugger {

namespace {

const char* const responseHeader = "HTTP/1.1 200 OK\r\nCache: no-cache\r\nContent-Type: text/x-lua\r\n\r\n";
const char* const refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// A client that sends nothing for this long is dropped, so that it holds the worker no longer.
const char* const requestTimeout = "1000";
constexpr size_t readPiece = 4096;
// A longer body is refused rather than kept.
constexpr size_t longestBody = 16 * 1024 * 1024;

bool isPort(const char* text)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > 5 || std::strspn(text, "0123456789") != length)
        return false;
    return std::atoi(text) <= 65535;
}

// The query with "+" read as a blank and %XX as the byte.
std::string decodedQuery(const char* query)
{
    if (!query)
        return {};
    const size_t length = std::strlen(query);
    std::vector<char> decoded(length + 1);
    const int written = mg_url_decode(query, static_cast<int>(length), decoded.data(), static_cast<int>(decoded.size()), 1);
    return written < 0 ? std::string() : std::string(decoded.data(), static_cast<size_t>(written));
}

// False when the body is longer than the server keeps.
bool readBody(mg_connection* connection, std::string& body)
{
    char piece[readPiece];
    for (int read; (read = mg_read(connection, piece, sizeof piece)) > 0;) {
        if (body.size() + static_cast<size_t>(read) > longestBody)
            return false;
        body.append(piece, static_cast<size_t>(read));
    }
    return true;
}

// An answer of the debugger's form for a request that never reached it.
std::string errorResponse(const char* text)
{
    return std::string("return {\n\t\"") + text + "\",\n\tmessage = \"error\",\n}";
}

// Whether the first length characters of the text are the lower-case prefix, in any case.
bool startsIgnoringCase(const char* text, size_t length, const char* prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    if (length < prefixLength)
        return false;
    for (size_t i = 0; i < prefixLength; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool equalsIgnoringCase(const char* text, size_t length, const char* name)
{
    return length == std::strlen(name) && startsIgnoringCase(text, length, name);
}

// A request a web page makes carries one of these headers: a script's request an Origin, an image
// or a form no Origin but the Sec-Fetch headers or a Referer. A debugging client sends none.
bool sentByBrowser(const mg_request_info* request)
{
    for (int i = 0; i < request->num_headers; ++i) {
        const char* name = request->http_headers[i].name;
        const size_t length = name ? std::strlen(name) : 0;
        if (equalsIgnoringCase(name, length, "origin") || equalsIgnoringCase(name, length, "referer")
            || startsIgnoringCase(name, length, "sec-fetch-"))
            return true;
    }
    return false;
}

// Only a client on this machine that names the debugger's own address may talk to it: a page
// reaching the port through a name that resolves to the loopback address sends that name as Host.
bool fromLocalClient(mg_connection* connection, int port)
{
    if (sentByBrowser(mg_get_request_info(connection)))
        return false;
    const char* host = mg_get_header(connection, "Host");
    const char* colon = host ? std::strrchr(host, ':') : nullptr;
    if (!colon)
        return false;
    const size_t nameLength = static_cast<size_t>(colon - host);
    return (equalsIgnoringCase(host, nameLength, "127.0.0.1") || equalsIgnoringCase(host, nameLength, "localhost"))
        && std::strcmp(colon + 1, std::to_string(port).c_str()) == 0;
}

// Runs the handler on a thread of its own: CivetWeb's worker has a small stack, and script code
// posted to the debugger may nest deeply.
std::string answerOnOwnThread(const RequestHandler& handler, const std::string& path, const std::string& query,
    const std::string* body)
{
    std::string response;
    std::thread answering([&] {
        try {
            response = handler(path, query, body);
        } catch (...) {
            response = errorResponse("The request failed.");
        }
    });
    answering.join();
    return response;
}

void send(mg_connection* connection, const std::string& text)
{
    mg_write(connection, responseHeader, std::strlen(responseHeader));
    mg_write(connection, text.data(), text.size());
}

}

std::optional<std::string> loopbackAddress(const char* listeningPorts)
{
    static const char loopbackPrefix[] = "127.0.0.1:";
    if (!listeningPorts)
        return std::nullopt;
    const char* port = listeningPorts;
    if (std::strncmp(port, loopbackPrefix, sizeof loopbackPrefix - 1) == 0)
        port += sizeof loopbackPrefix - 1;
    if (!isPort(port))
        return std::nullopt;
    return std::string(loopbackPrefix) + port;
}

std::unique_ptr<DebugServer> DebugServer::start(const std::string& address, RequestHandler handler)
{
    initWebLibrary();
    std::unique_ptr<DebugServer> server(new DebugServer(std::move(handler)));
    mg_callbacks callbacks{};
    callbacks.begin_request = beginRequest;
    const char* options[] = {"listening_ports", address.c_str(), "num_threads", "1", "enable_keep_alive", "no",
        "request_timeout_ms", requestTimeout, nullptr};
    server->context_ = mg_start(&callbacks, server.get(), options);
    if (!server->context_)
        return nullptr;
    mg_server_port ports[1] = {};
    if (mg_get_server_ports(server->context_, 1, ports) < 1)
        return nullptr;
    server->port_ = ports[0].port;
    return server;
}

// Stopping the server abandons the writes in progress, so it waits for the answer being sent. The
// server then looks at its port two seconds at a time before it sees that it must stop; a
// connection to the port ends the wait.
DebugServer::~DebugServer()
{
    {
        std::lock_guard<std::mutex> lock(answering_);
        closing_ = true;
    }
    if (!context_)
        return;
    std::atomic<bool> stopped{false};
    std::thread stopper([this, &stopped] {
        mg_stop(context_);
        stopped = true;
    });
    for (char error[128]; !stopped; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        if (mg_connection* nudge = mg_connect_client("127.0.0.1", port_, 0, error, sizeof error))
            mg_close_connection(nudge);
    }
    stopper.join();
}

// Every request is handled here.
int DebugServer::beginRequest(mg_connection* connection)
{
    auto* server = static_cast<DebugServer*>(mg_get_user_data(mg_get_context(connection)));
    server->answer(connection);
    return 1;
}

void DebugServer::answer(mg_connection* connection)
{
    if (!fromLocalClient(connection, port_)) {
        mg_write(connection, refusal, std::strlen(refusal));
        return;
    }
    const mg_request_info* request = mg_get_request_info(connection);
    std::string body;
    const bool posted = request->request_method && std::strcmp(request->request_method, "POST") == 0;
    const bool bodyKept = !posted || readBody(connection, body);
    std::lock_guard<std::mutex> lock(answering_);
    std::string response;
    if (closing_)
        response = errorResponse("The debugger is closing.");
    else if (!bodyKept)
        response = errorResponse("The request body is too long.");
    else
        response = answerOnOwnThread(handler_, request->local_uri ? request->local_uri : "",
            decodedQuery(request->query_string), posted ? &body : nullptr);
    send(connection, response);
}

}
