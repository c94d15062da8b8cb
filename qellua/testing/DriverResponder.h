// The responder function of a script driver table: file dialogs, alerts, the input box, popup and context menus and
// drags answered by the script, unseen.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {

// Adds respond(fn) to the table at index. From then on every file dialog, alert, input box, popup or context menu
// and drag calls fn(d) with d = {kind = "open"|"save"|"folder"|"alert"|"input"|"popup"|"context"|"drag", title,
// message, text, folder, name, bits, type, icon, effects, filters = {{description, extension, patterns}...} (the
// patterns the dialog filters names by, {"*.kvl", ...}), items = {{text, id, enabled, checked, separator}...}};
// fn returns the paths (an array or one string), path,
// folder, response, text, item id or effect, and nil cancels. respond(nil) shows them again, as does closing the
// state.
void AddResponder(lua_State* L, int index);

}
