// The set-up every browser and trace run gets before its first message.
#include "telemetry/capture/browser/BrowserRun.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

namespace telemetry {

namespace {

void recordString(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database, const char* name,
                  const char* value)
{
    const uint32_t nameId = internString(database.strings, name);
    const uint32_t valueId = internString(database.strings, value);
    builder.addStringValue(nameId, valueId);
    database.forest.addStringValue(nameId, valueId, database.forest.lastTime);
}

void recordInt(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database, const char* name, int32_t value)
{
    const uint32_t nameId = internString(database.strings, name);
    builder.addIntValue(nameId, value);
    database.forest.addIntValue(nameId, value, database.forest.lastTime);
}

}

void setUpBrowserRun(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database)
{
    database.runKind.isBrowserRun = true;
    database.forest.outOfOrderTimesOK = true;
    recordString(builder, database, ".tlm.version", "3,0");
    recordString(builder, database, ".player.type", "Webkit");
    recordInt(builder, database, ".qvx.rate", 16666);
    recordString(builder, database, ".tlm.category.enable", "sampler");
    recordString(builder, database, ".tlm.category.start", "sampler");
    recordInt(builder, database, ".qvx.vm", 3);
}

}
