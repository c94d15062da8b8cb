// A profiled runtime's side of a telemetry connection for tests: streams bytes in random blocks and reads the replies.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace telemetry::testing {

class FakeRuntime {
public:
    explicit FakeRuntime(std::uint16_t port,
                         const boost::asio::ip::address& host = boost::asio::ip::address_v4::loopback())
        : socket_(io_)
    {
        socket_.connect(boost::asio::ip::tcp::endpoint(host, port));
    }

    // Sends the bytes in blocks of 1 to `largestBlock` bytes.
    void stream(const std::vector<std::uint8_t>& bytes, std::uint32_t seed, std::size_t largestBlock = 4096)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> blockSize(1, largestBlock);
        for (std::size_t sent = 0; sent < bytes.size();) {
            const std::size_t block = std::min(blockSize(random), bytes.size() - sent);
            send(bytes.data() + sent, block);
            sent += block;
        }
    }

    void send(const void* bytes, std::size_t count)
    {
        boost::asio::write(socket_, boost::asio::buffer(bytes, count));
        sent_ += count;
    }
    void send(const std::string& text) { send(text.data(), text.size()); }
    // The bytes sent so far.
    std::uint64_t sentBytes() const { return sent_; }

    // Reads exactly `count` bytes; fewer when the profiler ends the connection first.
    std::vector<std::uint8_t> read(std::size_t count)
    {
        std::vector<std::uint8_t> bytes(count);
        boost::system::error_code error;
        bytes.resize(boost::asio::read(socket_, boost::asio::buffer(bytes), error));
        return bytes;
    }

    // Everything until the profiler ends the connection.
    std::string readToEnd()
    {
        std::string text;
        boost::system::error_code error;
        boost::asio::read(socket_, boost::asio::dynamic_buffer(text), error);
        return text;
    }

    void close()
    {
        boost::system::error_code ignored;
        socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    std::uint64_t sent_ = 0;
};

}
