// A connected TCP socket together with the I/O context that only its connection runs, and its first bytes.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {

struct ConnectionSocket {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket{context};
    // Read by the listener before it handed the connection on; they come before anything the socket still holds.
    std::vector<std::uint8_t> firstBytes;
    // Held while the connection has sent nothing after its opening; the reader drops it once more bytes come.
    std::shared_ptr<void> silence;
};

}
