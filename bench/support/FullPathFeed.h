// FullPathFeed.h: stream bytes through queue, reader, dispatcher, targets and builder into a fresh run database.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/ByteQueue.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry::bench {

// As a live connection feeds them: each piece is queued, and the queue is decoded in place, in
// blocks of at most `pieceSize` bytes. Returns the run's top-level count, for the caller to keep
// from being optimised away.
inline uint32_t feedFullPath(const std::vector<uint8_t>& bytes, size_t pieceSize)
{
    TelemetryDataBase database(0);
    TelemetryDataBaseBuilder builder(database, false);
    TelemetryStreamDecoder decoder(database.strings, builder);
    ByteQueue queue;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        queue.write(bytes.data() + at, std::min(pieceSize, bytes.size() - at));
        for (ByteQueue::Block block = queue.front(pieceSize); block.count != 0; block = queue.front(pieceSize)) {
            decoder.feed(block.bytes, block.count);
            queue.consume(block.count);
        }
    }
    return database.forest.getTopLevelCount();
}

}
