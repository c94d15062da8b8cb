// The Telemetry library's file functions: opening telemetry, browser and trace files, appending metadata.
#pragma once

struct lua_State;

namespace telemetry {

// openTelemetryFile(path): the array of the new runs' ids, the file's metadata table or nil, and for a trace whose
// end was not loaded (its JSON breaks or ends unfinished) why, else nil.
int openTelemetryFile(lua_State* L);
// addMetaData(path, data length, table of integer and boolean values).
int addMetaData(lua_State* L);

}
