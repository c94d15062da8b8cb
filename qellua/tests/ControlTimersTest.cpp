// Script timers of control wrappers, fired directly as the toolkit fires them.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/ControlUserData.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <string>

namespace qellua_tests {

class ControlTimersTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        Run("view = qc.NewSubView() count = 0");
        lua_getglobal(L, "view");
        wrapper_ = qellua::ui::GetControlUserData(L, -1);
        lua_pop(L, 1);
    }
    int32_t Install(const std::string& function)
    {
        return std::stoi(Eval("view:UI_InstallTimer(60, " + function + ")"));
    }

    qellua::ui::LuaControlWrapperBase* wrapper_ = nullptr;
};

TEST_F(ControlTimersTest, ARaisingTimerKeepsFiringAndLeavesTheStackAsItWas)
{
    const int32_t id = Install("function() count = count + 1 error('timer failure') end");
    lua_pushliteral(L, "below");
    const int top = lua_gettop(L);
    for (int firing = 0; firing < 3; ++firing)
        EXPECT_TRUE(wrapper_->UI_DoTimerNotify(id));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_STREQ(lua_tostring(L, -1), "below");
    EXPECT_EQ(Eval("count"), "3");
    EXPECT_FALSE(wrapper_->UI_DoTimerNotify(id + 1000));
}

TEST_F(ControlTimersTest, NoScriptCallWhileCallbacksAreOff)
{
    const int32_t id = Install("function() count = count + 1 end");
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
    wrapper_->UI_DoTimerNotify(id);
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    EXPECT_EQ(Eval("count"), "0");
}

// The functions sit in a weak table: they stay while the wrapper holds them and go once it lets them go (a
// collected userdata lets go in its finaliser, so the second collection frees the function).
TEST_F(ControlTimersTest, RemovingAndCollectingLetTheFunctionsGo)
{
    Run("held = setmetatable({}, {__mode = 'k'}) "
        "function install() local f = function() end held[f] = true return view:UI_InstallTimer(60, f) end "
        "function count() collectgarbage() collectgarbage() local n = 0 for _ in pairs(held) do n = n + 1 end return n end "
        "removed = install() kept = install()");
    EXPECT_EQ(Eval("count()"), "2");
    Run("view:UI_RemoveTimer(removed)");
    EXPECT_EQ(Eval("count()"), "1");
    Run("view = nil");
    EXPECT_EQ(Eval("count()"), "0");
}

}
