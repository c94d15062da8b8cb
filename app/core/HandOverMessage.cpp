// Writing and reading hand-over messages.
#include "app/core/HandOverMessage.h"

#include <cstring>

namespace pelisca {

namespace {

// Packs a folder and its arguments into one string and takes it apart again. A message is a tag
// and a payload length, 4 bytes each, then the folder and the arguments, each closed by a zero
// byte. A reader can pass what has arrived so far to CheckHandOver until it is no longer
// incomplete; DecodeHandOver accepts complete messages only.
constexpr size_t kHeaderSize = 8;

// Copies the bytes in the machine's own order, so both sides must share it.
void AppendWord(std::string& out, uint32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

uint32_t ReadWord(const std::string& in, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, in.data() + at, sizeof value);
    return value;
}

}

std::string EncodeHandOver(const HandOver& handOver)
{
    std::string payload;
    std::vector<const std::string*> texts{&handOver.folder};
    for (const std::string& argument : handOver.arguments)
        texts.push_back(&argument);
    for (const std::string* text : texts) {
        // A zero byte inside a text would split it in two on reading, so such a message is refused
        // with an empty string.
        if (text->find('\0') != std::string::npos)
            return {};
        payload.append(*text).push_back('\0');
    }
    if (payload.size() > kHandOverLimit - kHeaderSize)
        return {};
    std::string message;
    AppendWord(message, kHandOverTag);
    AppendWord(message, static_cast<uint32_t>(payload.size()));
    return message + payload;
}

// Folder "/t" and argument "a" make a payload of 3 + 2 = 5 bytes and a message of 13: with 10
// bytes it is incomplete, with 14 it is bad. A wrong tag is rejected from the fourth byte on,
// without waiting for the length.
HandOverStatus CheckHandOver(const std::string& received)
{
    if (received.size() >= 4 && ReadWord(received, 0) != kHandOverTag)
        return HandOverStatus::bad;
    if (received.size() < kHeaderSize)
        return HandOverStatus::incomplete;
    const uint32_t length = ReadWord(received, 4);
    // Even an empty folder takes one byte, so 0 is never valid. The upper bound also keeps the
    // sums below from overflowing.
    if (length == 0 || length > kHandOverLimit - kHeaderSize)
        return HandOverStatus::bad;
    if (received.size() < kHeaderSize + length)
        return HandOverStatus::incomplete;
    if (received.size() > kHeaderSize + length || received.back() != '\0')
        return HandOverStatus::bad;
    return HandOverStatus::complete;
}

std::optional<HandOver> DecodeHandOver(const std::string& received)
{
    if (CheckHandOver(received) != HandOverStatus::complete)
        return std::nullopt;
    HandOver handOver;
    size_t at = kHeaderSize;
    bool first = true;
    while (at < received.size()) {
        // Finds a zero byte each time, because a complete message ends with one; otherwise end + 1
        // would wrap to 0 and the loop would start over.
        const size_t end = received.find('\0', at);
        std::string text = received.substr(at, end - at);
        if (first)
            handOver.folder = std::move(text);
        else
            handOver.arguments.push_back(std::move(text));
        first = false;
        at = end + 1;
    }
    return handOver;
}

}
