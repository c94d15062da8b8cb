// The runtime status the builder keeps for the scripts, its "statusChange" events, and the versions.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/database/NumberConversions.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace telemetry {

namespace {

constexpr size_t maxStatusNameLength = 199;

}

void TelemetryDataBaseBuilder::setTargetStatus(std::string_view statusName, StatusValue value)
{
    const uint32_t id = internString(database.strings, statusName.substr(0, maxStatusNameLength));
    database.targetAppStatus[id] = value;
}

// A database of no run (a scratch one, run index -1) has nobody to tell.
void TelemetryDataBaseBuilder::postStatusChange()
{
    if (database.runIndex >= 0)
        postTelemetryEvent(database.runIndex, "statusChange");
}

void TelemetryDataBaseBuilder::updateCategoryStatus(uint32_t stringId, std::string_view suffix, bool on)
{
    std::string statusName(nameText(stringId));
    statusName += suffix;
    setTargetStatus(statusName, {StatusValue::boolean, on ? 1 : 0});
    postStatusChange();
}

// "major,minor"; a major version outside 0 to 3 ends the stream before the event is posted.
void TelemetryDataBaseBuilder::updateTelemetryVersion(uint32_t stringId)
{
    const std::string_view text = nameText(stringId);
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    const int32_t major = readDecimalInt32(cursor, end);
    const size_t comma = text.find(',');
    int32_t minor = 0;
    if (comma != std::string_view::npos) {
        cursor = text.data() + comma + 1;
        minor = readDecimalInt32(cursor, end);
    }
    database.telemetryVersion.major = uint32_t(major);
    database.telemetryVersion.minor = uint32_t(minor);
    setTargetStatus("majorVersion", {StatusValue::integer, major});
    setTargetStatus("minorVersion", {StatusValue::integer, minor});
    if (major < 0 || major > 3)
        throw UnsupportedTelemetryVersion("telemetry version " + std::to_string(major) + "." + std::to_string(minor)
                                              + " is not supported",
                                          major < 0);
    postStatusChange();
}

// Up to four comma-separated parts; a negative part counts as 0.
void TelemetryDataBaseBuilder::storePlayerVersion(uint32_t stringId)
{
    const std::string_view text = nameText(stringId);
    const char* end = text.data() + text.size();
    const char* piece = text.data();
    database.playerVersion.fill(0);
    for (uint32_t& part : database.playerVersion) {
        const char* cursor = piece;
        part = uint32_t(std::max(0, readDecimalInt32(cursor, end)));
        piece = static_cast<const char*>(std::memchr(piece, ',', size_t(end - piece)));
        if (!piece)
            break;
        ++piece;
    }
}

}
