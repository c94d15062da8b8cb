// The message by which a second start hands its arguments to the running instance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelisca {

constexpr uint32_t kHandOverTag = 0x4f70434c;
// The largest whole message, header included.
constexpr size_t kHandOverLimit = 64 * 1024;

struct HandOver {
    // The sender's working folder, against which relative paths are read.
    std::string folder;
    // The arguments after the program name, each as it was given.
    std::vector<std::string> arguments;
};

// The tag and the payload's length (each 32 bits, in the machine's order), then the folder and each argument,
// each ended by a zero byte. Empty when a text holds a zero byte or the message would pass the limit.
std::string EncodeHandOver(const HandOver& handOver);

// How far a received buffer has come.
enum class HandOverStatus { incomplete, complete, bad };

// Complete once the header and its payload have arrived; bad for another tag, a payload over the limit, a payload
// not ended by a zero byte or bytes past the payload.
HandOverStatus CheckHandOver(const std::string& received);
// The message of a complete buffer.
std::optional<HandOver> DecodeHandOver(const std::string& received);

}
