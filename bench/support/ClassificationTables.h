// The time, memory, event and GPU classification tables of the run module, as C++ literals.
#pragma once

namespace telemetry {
class TelemetryDataBase;
}

namespace telemetry::bench {

// Fills the category, memory, event and GPU rule stores as a new run gets them, and chooses the
// memory (".mem.total", ".mem.used"), 3D (".3d.resource.drawCalls", ".rend.pordash.present") and
// CPU (".player.cpu") metrics.
void fillClassificationTables(TelemetryDataBase& database);

}
