// Symbol demangling through a long-lived c++filt child: one name a line out, one answer a line back.
#pragma once

#include <string>

namespace pelisca {

// Starts c++filt (the one beside the program, else the first on PATH), ending a running one first.
// When it cannot be started it is absent: the "glue" trace says so and a test exception is posted.
void StartDemangler();
// Ends and forgets the child, when there is one.
void StopDemangler();
bool DemanglerRunning();

// The child's answer for the name; the name itself when there is no child, when the name holds a
// line end or a zero byte or is longer than 4 KiB (it is then not written), or when the child fails or
// has not answered within 2 seconds (it is then killed and forgotten). An answer is kept up to 999 bytes.
std::string DemangleBrisalName(const std::string& name);

}
