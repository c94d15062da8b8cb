// The object writer of one runtime connection: Nolt 3 objects, buffered, onto the socket.
#pragma once

#include "telemetry/decoding/NativeObjectOutput.h"

#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <cstdint>

namespace telemetry {

class NativeObjectOutputImpl final : public NativeNolt::NativeObjectOutput {
public:
    static constexpr std::uint32_t bufferSize = 1000;

    NativeObjectOutputImpl(NativeNolt::NativeNoltContext* context, boost::asio::ip::tcp::socket& socket);

    // Socket failures raise boost::system::system_error "write".
    void writeBytes(const void* bytes, std::uint32_t length) override;
    bool useReferences() override { return true; }
    void flush();

private:
    void send(const void* bytes, std::size_t length);

    boost::asio::ip::tcp::socket& socket_;
    std::array<std::uint8_t, bufferSize> buffer_;
    std::uint32_t used_ = 0;
};

}
