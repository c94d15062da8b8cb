// A command attachment whose answers come from a script object's "doCmdEnable" and "doCmdHandle".
#pragma once

#include "toolkit/kirn/uisupport/CommandHandler.h"

#include "kernel/Tessivar.h"

#include <cstdint>

namespace qel::lua::uisupport {

class LuaCmdAttachment : public kirn::uisupport::UnifiedDispatchCmdAttachment {
public:
    // Takes ownership of the table's registry reference.
    LuaCmdAttachment(int32_t tableRef, lua_State* L);
    ~LuaCmdAttachment() override;
    LuaCmdAttachment(const LuaCmdAttachment&) = delete;
    LuaCmdAttachment& operator=(const LuaCmdAttachment&) = delete;

    // Opens "qellua.qelCmdAttachment": the global table "qelCmdAttachment", left on the stack.
    static int InitLua(lua_State* L);

protected:
    bool UnifiedDispatch(int32_t commandId, EnableOuts* outs) override;

private:
    bool ObjectIsTable() const;

    int32_t tableRef_;
    lua_State* state_;
};

// Requires a table at the index and attaches a script attachment for it to the handler, which owns it.
void InstallCmdAttachment(lua_State* L, int index, kirn::uisupport::CommandHandler* handler);

}
