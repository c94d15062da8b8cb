// Deciding what a connection carries from its first bytes.
#include "telemetry/capture/ConnectionKindDetector.h"

#include "telemetry/capture/StreamSignature.h"

#include <algorithm>

namespace telemetry {

namespace {

// How the bytes seen so far compare with `opening`: a mismatch, a match of all of it, or a
// still-open prefix.
template <typename Opening>
ConnectionKind compare(const std::uint8_t* seen, std::size_t count, const Opening& opening, ConnectionKind whenWhole)
{
    const std::size_t compared = std::min(count, static_cast<std::size_t>(opening.size()));
    for (std::size_t i = 0; i < compared; ++i)
        if (seen[i] != static_cast<std::uint8_t>(opening[i]))
            return ConnectionKind::notTelemetry;
    return compared == opening.size() ? whenWhole : ConnectionKind::undecided;
}

}

ConnectionKind ConnectionKindDetector::examine(const std::uint8_t* bytes, std::size_t count)
{
    if (kind_ != ConnectionKind::undecided || count == 0)
        return kind_;
    std::array<std::uint8_t, 8> seen = held_;
    const std::size_t taken = std::min(count, seen.size() - heldCount_);
    std::copy(bytes, bytes + taken, seen.begin() + static_cast<std::ptrdiff_t>(heldCount_));
    const std::size_t seenCount = heldCount_ + taken;

    if (seen[0] == static_cast<std::uint8_t>(clientConfigRequestOpening[0]))
        kind_ = compare(seen.data(), seenCount, clientConfigRequestOpening, ConnectionKind::clientConfigRequest);
    else
        kind_ = compare(seen.data(), seenCount, telemetryStreamSignature, ConnectionKind::telemetryStream);
    if (kind_ == ConnectionKind::undecided) {
        held_ = seen;
        heldCount_ = seenCount;
    }
    return kind_;
}

}
