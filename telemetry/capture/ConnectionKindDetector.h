// Decides from a connection's first bytes, however they are split across reads, what it carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace telemetry {

enum class ConnectionKind {
    undecided,
    telemetryStream,      // starts with the stream signature
    clientConfigRequest,  // starts with "*MC1*"
    notTelemetry,
};

class ConnectionKindDetector {
public:
    // Looks at the next bytes received; once decided, the kind no longer changes.
    ConnectionKind examine(const std::uint8_t* bytes, std::size_t count);
    ConnectionKind kind() const { return kind_; }

    // The bytes of earlier reads that were examined before the deciding read; they precede it in
    // the stream.
    const std::uint8_t* heldBytes() const { return held_.data(); }
    std::size_t heldCount() const { return heldCount_; }

private:
    std::array<std::uint8_t, 8> held_{};
    std::size_t heldCount_ = 0;
    ConnectionKind kind_ = ConnectionKind::undecided;
};

}
