// CaptureDatabaseText.cpp: the database dump followed by the metric forest dump.
#include "telemetry/decoding/CaptureDatabaseText.h"

#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

void writeCaptureDatabaseText(TelemetryDataBase& database, std::ostream& out)
{
    database.dumpText(out, "\n");
    out << "\n";
    database.forest.dumpMetricTree(out, "\n", true, false);
}

}
