// Script callbacks of toolkit controls: the reference's lifetime and the plain call.
#include "qellua/ui/ScriptCallback.h"

#include "qellua/ui/ScriptFunctions.h"

namespace qellua::ui {

ScriptCallback::ScriptCallback(lua_State* L)
    : reference_(std::make_shared<const Reference>(lua_getmainstate(L), ReferenceTop(L)))
{
}

ScriptCallback::Reference::~Reference() { ReleaseReference(function.main, function.reference); }

void ScriptCallback::Call() const
{
    Call(0, [](lua_State*) { return 0; }, [](lua_State*) {});
}

}
