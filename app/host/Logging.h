// The start of the program's logging, and the allocation dump that is not built in.
#pragma once

namespace pelisca {

// Writes "Pelisca starting up." to the console log.
void InitLogging();

// Says on standard output that the script allocation dump is not built in, and does nothing else.
void DumpLuaMallocs();

}
