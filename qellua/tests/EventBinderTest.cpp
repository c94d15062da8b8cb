// The node's binding table and event binder as native code sees them: the user data they take over, the script
// stack they leave, and the references they keep once callbacks are off.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/LuaBindingTable.h"
#include "qellua/ui/QelBinder.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <string>

namespace qellua_tests {

namespace {

using qelui::ui::MouseEvent;
using qelui::ui::UI_NodeP;

// Binds Lua functions to operations of a native node and checks the effects from the native side.
// Each test starts with a new sub view in node_, wrapped as the global "node"; Mouse() sends it an
// event and returns what the bound function answered. Weak tables show whether a function or its
// captured values are still referenced. Unrelated is foreign user data whose destructor sets a
// flag owned by the test, which therefore has to outlive it.
class Unrelated : public qelcore::utility::RefCountedObject {
public:
    explicit Unrelated(bool& gone) : gone_(gone) {}
    ~Unrelated() override { gone_ = true; }

private:
    bool& gone_;
};

}

class EventBinderTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        node_ = new qelui::ui::UI_SubView;
        qellua::ui::LuaControlWrapperFactory(node_, L);
        lua_setglobal(L, "node");
        // The stack checks watch the main state, which need not be the thread that L points to.
        main_ = lua_getmainstate(L);
    }

    void TearDown() override
    {
        // The node goes before the base teardown, so that its bindings are dropped while the
        // fixture is still up.
        node_.reset();
        ControlsTest::TearDown();
    }

    bool Mouse()
    {
        // The x position of 1 is what some handlers compare against to prove that the event
        // reached them.
        MouseEvent event(qelui::ui::kMouseAction_Down, {1, 2}, qelui::ui::kMouseButton_Left);
        return node_->UI_DoMouseEvent(node_.get(), event);
    }

    UI_NodeP node_;
    lua_State* main_ = nullptr;
};

TEST_F(EventBinderTest, ABindingReplacesUnrelatedUserData)
{
    bool gone = false;
    node_->SetUserData(new Unrelated(gone));
    // With false the table is only looked up, not created. Foreign user data must give null rather
    // than be taken for a binding table.
    EXPECT_EQ(qellua::ui::GetBindingTable(*node_, false), nullptr);
    Run("assert(node:BindQelOperation('uiMouseEvent', function() return true end))");
    EXPECT_TRUE(gone);
    EXPECT_NE(qellua::ui::GetBindingTable(*node_, false), nullptr);
    EXPECT_TRUE(Mouse());
}

TEST_F(EventBinderTest, HandlersLeaveTheMainStackAsTheyFoundIt)
{
    // The handlers cover surplus results, an error, no result, and reading the event argument;
    // each could leave the stack unbalanced in its own way.
    const char* const handlers[] = {
        "function() return true, 1, 2, 3 end",
        "function() error('fails') end",
        "function() end",
        "function(event) return event.position.x == 1 end",
    };
    // A marker below the calls: the height shows values left over or popped, and the marker's text
    // shows whether a slot was overwritten.
    lua_pushstring(main_, "below");
    const int top = lua_gettop(main_);
    for (const char* handler : handlers) {
        Run(std::string("node:BindQelOperation('uiMouseEvent', ") + handler + ")");
        Mouse();
        EXPECT_EQ(lua_gettop(main_), top) << handler;
    }
    EXPECT_STREQ(lua_tostring(main_, -1), "below");
    lua_pop(main_, 1);
}

TEST_F(EventBinderTest, UnbindingReleasesEveryFunctionAndWhatItHolds)
{
    // The table seen holds its value weakly, so the entry disappears once no function captures
    // held any more. All three functions capture it, including the one under a custom name, so one
    // missed release keeps the entry.
    Run("local held = {} seen = setmetatable({held}, {__mode = 'v'}) "
        "node:BindQelOperation('uiMouseEvent', function() return held ~= nil end) "
        "node:BindQelOperation('uiDraw', function() return held end) "
        "node:BindQelOperation('uiCustomName', function() return held end)");
    EXPECT_TRUE(Mouse());
    // The second call finds nothing bound and must do no harm.
    Run("node:UnbindQelOperations() node:UnbindQelOperations()");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Eval("#seen"), "0");
    EXPECT_FALSE(Mouse());
    Run("assert(node:BindQelOperation('uiMouseEvent', function() return true end))");
    EXPECT_TRUE(Mouse()) << "a name bound again is served";
}

TEST_F(EventBinderTest, AFunctionMayUnbindItsOwnNodeWhileItRuns)
{
    // The function drops its own binding and forces a collection while running. It and its event
    // must survive until it returns, so the first event still gives true; the second finds no
    // handler and calls stays at 1.
    Run("calls = 0 node:BindQelOperation('uiMouseEvent', function(event) "
        "  calls = calls + 1 node:UnbindQelOperations() collectgarbage('collect') return event.position.x == 1 end)");
    EXPECT_TRUE(Mouse());
    EXPECT_FALSE(Mouse());
    EXPECT_EQ(Eval("calls"), "1");
}

TEST_F(EventBinderTest, WithCallbacksOffNothingIsCalledOrReleased)
{
    // Clearing the global leaves the binding as the only strong reference to the function.
    Run("called = 0 bound = function() called = called + 1 return true end "
        "seen = setmetatable({bound}, {__mode = 'v'}) node:BindQelOperation('uiMouseEvent', bound) bound = nil");
    EXPECT_TRUE(Mouse());
    // This switch belongs to the node manager, not to the node, so it is turned on again before
    // the test ends.
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
    EXPECT_FALSE(Mouse());
    Run("node = nil");
    node_.reset();
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Eval("called"), "1");
    // The weak entry would be empty had the reference been released, so finding a function here
    // proves that it was kept.
    EXPECT_EQ(Eval("type(seen[1])"), "function") << "the reference stays with a state that may be closing";
}

}
