// Whether native objects may still call into the script state or release their references in it: not once the
// program turned the toolkit's callbacks off before closing the state.
#pragma once

namespace qellua {

bool ScriptCallsAllowed();

}
