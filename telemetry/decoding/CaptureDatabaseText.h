// CaptureDatabaseText.h: the text dump of a run's database and metric forest that scripts capture to a file.
#pragma once

#include <ostream>

namespace telemetry {

class TelemetryDataBase;

// The database's text dump, one line end, then the forest's dump with counts, unsorted; line ends "\n".
void writeCaptureDatabaseText(TelemetryDataBase& database, std::ostream& out);

}
