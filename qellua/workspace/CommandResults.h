// The result tables of command enablement that scripts give panels and attachments.
#pragma once

#include "kernel/Tessivar.h"

#include <string>

namespace qellua::workspace {

// Reads the table at index: its "isHandled" and, when handled, "isEnabled", "isChecked" and "newDisplayString" (a
// string or a number; any other value leaves the text). False for a value that is not a table. Leaves the stack.
bool ReadEnableResult(lua_State* L, int index, bool& enabled, bool& checked, std::u16string& displayText);
// The truth of the table's "isHandled"; false for a value that is not a table.
bool ReadHandledField(lua_State* L, int index);

}
