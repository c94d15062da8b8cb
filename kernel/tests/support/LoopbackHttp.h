// Tests' HTTP client: one request to a port of 127.0.0.1, the answer read until the connection
// closes, on CivetWeb's client.
#pragma once

#include <civetweb.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kernel::testing {

struct HttpAnswer {
    bool answered = false;  // false when nothing listened or no answer came
    int status = 0;
    std::string body;
};

// headers: further "Name: value" lines; without a Host line the request names 127.0.0.1 and the port.
inline HttpAnswer httpRequest(int port, const std::string& method, const std::string& target,
    const std::string* body = nullptr, const std::vector<std::string>& headers = {})
{
    static const bool initialised = (mg_init_library(0), true);
    (void)initialised;
    HttpAnswer answer;
    char error[256] = {};
    mg_connection* connection = mg_connect_client("127.0.0.1", port, 0, error, sizeof error);
    if (!connection)
        return answer;
    mg_printf(connection, "%s %s HTTP/1.1\r\nConnection: close\r\n", method.c_str(), target.c_str());
    if (std::none_of(headers.begin(), headers.end(), [](const std::string& h) { return h.rfind("Host:", 0) == 0; }))
        mg_printf(connection, "Host: 127.0.0.1:%d\r\n", port);
    for (const std::string& header : headers)
        mg_printf(connection, "%s\r\n", header.c_str());
    if (body)
        mg_printf(connection, "Content-Length: %zu\r\n", body->size());
    mg_printf(connection, "\r\n");
    if (body)
        mg_write(connection, body->data(), body->size());
    if (mg_get_response(connection, error, sizeof error, 60000) >= 0) {
        answer.answered = true;
        answer.status = mg_get_response_info(connection)->status_code;
        char piece[4096];
        for (int read; (read = mg_read(connection, piece, sizeof piece)) > 0;)
            answer.body.append(piece, static_cast<size_t>(read));
    }
    mg_close_connection(connection);
    return answer;
}

}
