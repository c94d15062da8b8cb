// The embedded web library (CivetWeb), set up once per process for the server and the client.
#pragma once

namespace kernel::debugger {

void initWebLibrary();

}
