// The bindings tests' application and script state.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/EmbeddedScripts.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <vector>

namespace qellua_tests {

void BindingsTest::SetUp()
{
    // KrInit runs for the first test of the process only; later tests reuse the started kernel
    // with a new application and script state.
    static const bool kernelStarted = (KrInit(), true);
    (void)kernelStarted;
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    app_ = std::make_unique<kirn::app::App>(u"qellua_tests");
    // The scripts go into the application's resources before the state is opened, so that its
    // modules can be found from the start.
    qellua::AddEmbeddedScripts(*app_->GetAppResourceManager());
    opened_ = qellua::OpenScriptState();
    L = opened_.L;
    // A fatal failure here makes gtest skip the test body, so tests may use L unchecked. TearDown
    // still runs, hence its own test of L.
    ASSERT_NE(L, nullptr);
}

void BindingsTest::TearDown()
{
    // Node callbacks stay off while the collection and the closing destroy script objects, so none
    // is called on a state that is going away. They are on again before the application itself is
    // destroyed.
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
    if (L)
        lua_gc(L, LUA_GCCOLLECT, 0);
    qellua::CloseScriptState(opened_);
    L = nullptr;
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    app_.reset();
}

std::string BindingsTest::Error(const std::string& chunk)
{
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // Null when the error value is neither a string nor a number, for example after error({}).
        const char* message = lua_tostring(L, -1);
        error = message ? message : "(no message)";
    }
    lua_settop(L, top);
    return error;
}

void BindingsTest::Run(const std::string& chunk)
{
    EXPECT_EQ(Error(chunk), "") << chunk;
}

std::string BindingsTest::Eval(const std::string& expression)
{
    const int top = lua_gettop(L);
    const std::string chunk = "return tostring(" + expression + ")";
    // tostring takes the first value of the expression. An expression with no value at all makes
    // it raise, which comes back as text starting with "error: ", so a failed expression shows up
    // in the comparison.
    std::string result;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else
        result = lua_tostring(L, -1);
    lua_settop(L, top);
    return result;
}

void BindingsTest::AddModule(const std::u16string& name, const std::string& bytes)
{
    app_->GetAppResourceManager()->AddResource(name, "lua", std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string BindingsTest::CallWith(const std::string& expression, const std::function<void(lua_State*)>& function)
{
    const int top = lua_gettop(L);
    // The closure carries just the function's address. That is enough because both protected calls
    // end before this method returns.
    lua_pushlightuserdata(L, const_cast<std::function<void(lua_State*)>*>(&function));
    lua_pushcclosure(L, [](lua_State* state) {
        (*static_cast<std::function<void(lua_State*)>*>(lua_touserdata(state, lua_upvalueindex(1))))(state);
        return 0;
    }, 1);
    const std::string chunk = "return " + expression;
    std::string error;
    // The chunk's value lands right above the closure, so the second call finds the function and
    // its one argument in place. Whichever step fails leaves its message on top, where it is read.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0 ||
        lua_pcall(L, 1, 0, 0) != 0)
        error = lua_tostring(L, -1);
    lua_settop(L, top);
    return error;
}

}
