// A connected TCP socket together with the I/O context that only its connection runs, and its first bytes.
#pragma once

#include "telemetry/capture/ServedConnections.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <vector>

namespace telemetry {

struct ConnectionSocket {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket{context};
    // Read by the listener before it handed the connection on; they come before anything the socket still holds.
    std::vector<std::uint8_t> firstBytes;
    // The connection's place among those served; its reader steps it on and drops it when the connection ends.
    ServedConnections::Ticket ticket;
};

}
