// The set-up every browser and trace run gets before its first message.
#pragma once

namespace telemetry {

class TelemetryDataBase;
class TelemetryDataBaseBuilder;

// Marks the run as a browser run, lets its forest accept earlier times, and records its telemetry
// version, player type, frame rate, sampler categories and virtual machine, each through the
// builder and as a value node. Caller holds the run's lock exclusively.
void setUpBrowserRun(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database);

}
