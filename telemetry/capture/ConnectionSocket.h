// A connected TCP socket together with the I/O context that only its connection runs.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace telemetry {

struct ConnectionSocket {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket{context};
};

}
