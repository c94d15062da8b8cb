// The controls module: its opening, constants and constructors.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/ControlsModule.h"

namespace qellua_tests {

TEST_F(ControlsTest, OpeningAgainLeavesTheModuleTableAndRegistersNothing)
{
    Run("qc.NewCheckbox = nil; assert(require 'qellua.qelcontrols' == qc)");
    const int top = lua_gettop(L);
    ASSERT_EQ(qellua::ui::OpenControlsModule(L), 1);
    EXPECT_EQ(lua_gettop(L), top + 1);
    lua_getglobal(L, "qc");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, top);
    EXPECT_EQ(Eval("qc.NewCheckbox"), "nil");
}

TEST_F(ControlsTest, ConstructorsGiveTheirControlsMetatable)
{
    Run("assert(getmetatable(qc.NewCheckbox()) == debug.getregistry().qelCheckbox)");
}

}
