// The name a thread shows in debuggers and process listings.
#pragma once

namespace platform {

// Names the calling thread; the system keeps the first 15 bytes.
void nameCurrentThread(const char* name);

}
