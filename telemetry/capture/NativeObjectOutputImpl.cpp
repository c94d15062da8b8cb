// Buffered object writing onto a connection's socket.
#include "telemetry/capture/NativeObjectOutputImpl.h"

#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <cstring>

namespace telemetry {

// Collects small writes in a fixed buffer and passes them to the socket together, in order. Bytes
// stay in the buffer until a later write needs the room or flush is called, so flush must follow
// the last write.
NativeObjectOutputImpl::NativeObjectOutputImpl(NativeNolt::NativeNoltContext* context,
                                               boost::asio::ip::tcp::socket& socket)
    : NativeObjectOutput(context), socket_(socket)
{
}

void NativeObjectOutputImpl::writeBytes(const void* bytes, std::uint32_t length)
{
    if (length == 0)
        return;
    // With 900 bytes held, 200 more exceed 1000: the 900 go out first. The 64-bit sum cannot wrap.
    if (std::uint64_t{used_} + length > bufferSize)
        flush();
    if (length <= bufferSize) {
        std::memcpy(buffer_.data() + used_, bytes, length);
        used_ += length;
    } else {
        send(bytes, length);
    }
}

void NativeObjectOutputImpl::flush()
{
    if (used_ == 0)
        return;
    const std::uint32_t length = used_;
    // Emptied before sending, so bytes whose send throws are not sent again.
    used_ = 0;
    send(buffer_.data(), length);
}

void NativeObjectOutputImpl::send(const void* bytes, std::size_t length)
{
    boost::system::error_code error;
    boost::asio::write(socket_, boost::asio::buffer(bytes, length), error);
    if (error)
        throw boost::system::system_error(error, "write");
}

}
