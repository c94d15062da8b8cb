// The proxies native code lends scripts: drawing contexts, suppliers, receive data; and the bindery of script
// functions by operation name.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ui/ImageProxy.h"
#include "qellua/ui/LuaBindery.h"
#include "qellua/ui/ReceiveDataProxy.h"
#include "qellua/ui/SupplierProxy.h"
#include "qellua/ui/VellamProxy.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace qellua_tests {

namespace {

using qelui::datatransfer::DataMap;
using qelui::datatransfer::OSReceiveData;

// Counts its deletions.
class CountedReceiveData : public OSReceiveData {
public:
    // The counter is held by reference and must outlive the object, since the destructor writes to
    // it.
    explicit CountedReceiveData(int& deleted) : OSReceiveData(DataMap{}), deleted_(deleted) {}
    ~CountedReceiveData() override { ++deleted_; }

private:
    int& deleted_;
};

// Null is printed differently from one C library to another, so expected texts are built with the
// same format instead of being written out.
std::string Address(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

}

// Adds a full garbage collection on demand, with which the tests observe what a proxy frees and
// what it leaves alone.
class ProxiesTest : public BindingsTest {
protected:
    void Collect() { lua_gc(L, LUA_GCCOLLECT, 0); }
};

TEST_F(ProxiesTest, ATemporaryContextProxyIsDeadOnceInvalidated)
{
    qelui::vellam::Vellam context(nullptr, nullptr);
    qellua::vellam::VellamProxy* proxy = qellua::vellam::PushTemporaryVellamProxy(L, context);
    // The global takes the proxy off the stack but keeps it alive, so the C++ pointer to it stays
    // good.
    lua_setglobal(L, "kept");
    EXPECT_EQ(Eval("kept"), "qelVellam(" + Address(&context) + ")");
    EXPECT_EQ(proxy->owned, 0);
    qellua::vellam::InvalidateVellamProxy(proxy);
    EXPECT_EQ(Eval("kept"), "qelVellam(" + Address(nullptr) + ")");
    // An invalidated proxy still passes the type check and yields a null context, so callers have
    // to test for null. The empty string means that no error was raised.
    EXPECT_EQ(CallWith("kept", [](lua_State* state) { EXPECT_EQ(qellua::vellam::CheckVellamProxy(state, 1)->context, nullptr); }), "");
}

TEST_F(ProxiesTest, ChecksRefuseEveryOtherValue)
{
    qellua::vellam::PushSupplierProxy(L, nullptr);
    lua_setglobal(L, "supplier");
    // Each check is tried with a userdata of another kind and with a plain table.
    const std::function<void(lua_State*)> checks[] = {
        [](lua_State* state) { qellua::vellam::CheckVellamProxy(state, 1); },
        [](lua_State* state) { qellua::vellam::CheckImageProxy(state, 1); },
        [](lua_State* state) { qellua::datatransfer::CheckReceiveDataProxy(state, 1); },
    };
    for (const auto& check : checks) {
        EXPECT_NE(CallWith("supplier", check).find("bad argument #1"), std::string::npos);
        EXPECT_NE(CallWith("{}", check).find("bad argument #1"), std::string::npos);
    }
    // The supplier proxy would be the right value here, so a Lua file handle serves as the foreign
    // userdata.
    EXPECT_NE(CallWith("io.stdout", [](lua_State* state) { qellua::vellam::CheckSupplierProxy(state, 1); }).find("bad argument #1"),
              std::string::npos);
}

TEST_F(ProxiesTest, ASupplierProxyBorrowsItsSupplier)
{
    // Any address will do, because only the pointer's value is compared. The proxy must never
    // follow or free it, not even when it is collected.
    auto* supplier = reinterpret_cast<qelui::vellam::SupplierInterface*>(this);
    qellua::vellam::PushSupplierProxy(L, supplier);
    const void* block = lua_touserdata(L, -1);
    lua_setglobal(L, "supplier");
    // The text shows the address of the userdata block, not that of the supplier.
    EXPECT_EQ(Eval("supplier"), "qelSupplierInterface(" + Address(block) + ")");
    EXPECT_EQ(CallWith("supplier", [&](lua_State* state) { EXPECT_EQ(*qellua::vellam::CheckSupplierProxy(state, 1), supplier); }), "");
    Run("supplier = nil");
    Collect();
}

TEST_F(ProxiesTest, AReceiveDataProxyOwnsItsDataUntilCleared)
{
    int deleted = 0;
    qellua::datatransfer::PushReceiveDataProxy(L, new CountedReceiveData(deleted));
    // The proxy has to leave the stack, or the collection would still find it reachable.
    lua_pop(L, 1);
    Collect();
    EXPECT_EQ(deleted, 1);

    // Lent for one call: the script keeps the proxy, which then reaches nothing and frees nothing.
    CountedReceiveData lent(deleted);
    qellua::datatransfer::ReceiveDataProxy* proxy = nullptr;
    qellua::datatransfer::PushReceiveDataProxy(L, &lent, &proxy);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->data, &lent);
    lua_setglobal(L, "kept");
    // The object lives on this function's stack, so the proxy must let go of it before it is
    // collected or the function ends.
    qellua::datatransfer::ClearProxyPointer(proxy);
    EXPECT_EQ(Eval("kept"), "OSReceiveData(" + Address(nullptr) + ")");
    EXPECT_EQ(CallWith("kept", [](lua_State* state) { EXPECT_EQ(qellua::datatransfer::CheckReceiveDataProxy(state, 1)->data, nullptr); }), "");
    Run("kept = nil");
    Collect();
    // Still 1 from the first object: the lent one is destroyed only after this check, by leaving
    // its scope.
    EXPECT_EQ(deleted, 1);
}

// Puts a bindery on the fixture's state and drives it as a script would: Bind passes arguments to
// it, Found calls what it has stored.
class BinderyTest : public ProxiesTest {
protected:
    void SetUp() override
    {
        ProxiesTest::SetUp();
        bindery_ = std::make_unique<qellua::utility::LuaBindery>(L);
        // Functions bound are kept weakly here too, to see when the bindery lets them go.
        Run("seen = setmetatable({}, {__mode = 'v'})");
    }

    void TearDown() override
    {
        // The bindery holds references in the Lua state, so it must go before the state is closed.
        // Resetting it again after a test has done so is harmless.
        bindery_.reset();
        ProxiesTest::TearDown();
    }

    std::string Bind(const std::string& arguments)
    {
        // The arguments travel as one table with their count in n. The result is the error
        // message, or empty when the binding succeeded.
        return CallWith("{" + arguments + "}", [this](lua_State* state) {
            lua_getfield(state, 1, "n");
            const int count = static_cast<int>(lua_tointeger(state, -1));
            lua_settop(state, 1);
            // Stands in for self. With the table removed below, "n = 2, 'op', f" becomes nil at 1,
            // 'op' at 2 and f at 3, which is why the tests expect bad arguments #2 and #3.
            lua_pushnil(state);  // self
            for (int i = 1; i <= count; ++i)
                lua_rawgeti(state, 1, i);
            lua_remove(state, 1);
            bindery_->BindOperation(state);
        });
    }

    // The result of calling the function bound under the name, or "none".
    std::string Found(const std::string& name)
    {
        // A successful find leaves the function on top of the main state's stack, ready for the
        // call below.
        if (!bindery_->FindOperation(name))
            return "none";
        lua_State* main = bindery_->GetMainState();
        lua_call(main, 0, 1);
        // Copied before the pop, since Lua may free the string afterwards. The bound function must
        // return a string.
        const std::string result = lua_tostring(main, -1);
        lua_pop(main, 1);
        return result;
    }

    std::unique_ptr<qellua::utility::LuaBindery> bindery_;
};

TEST_F(BinderyTest, BindingAgainReleasesTheFunctionBoundBefore)
{
    // seen holds the function weakly, so the entry turns nil once nothing else refers to it.
    Run("first = function() return 'first' end seen[1] = first");
    ASSERT_EQ(Bind("n = 2, 'op', first"), "");
    EXPECT_EQ(Found("op"), "first");
    ASSERT_EQ(Bind("n = 2, 'op', function() return 'second' end"), "");
    EXPECT_EQ(Found("op"), "second");
    EXPECT_EQ(Found("other"), "none");
    // Drops the script's own reference. If the bindery still held the first function, seen[1]
    // would survive the collection.
    Run("first = nil");
    Collect();
    EXPECT_EQ(Eval("seen[1]"), "nil");
}

TEST_F(BinderyTest, BadArgumentsBindNothing)
{
    // The second argument is counted as #3 because self comes first.
    EXPECT_NE(Bind("n = 2, 'op', 42").find("bad argument #3"), std::string::npos);
    EXPECT_NE(Bind("n = 2, {}, print").find("bad argument #2"), std::string::npos);
    EXPECT_EQ(Found("op"), "none");
}

TEST_F(BinderyTest, TheLastArgumentIsBoundAndTheBinderyReleasesItsFunctions)
{
    Run("last = function() return 'last' end seen[1] = last");
    // With three arguments the function in the middle is passed over and the one on top of the
    // stack is bound.
    ASSERT_EQ(Bind("n = 3, 'op', function() return 'third' end, last"), "");
    EXPECT_EQ(Found("op"), "last");
    // Destroying the bindery must release what it holds; the global is cleared next, so nothing
    // else keeps the function.
    bindery_.reset();
    Run("last = nil");
    Collect();
    EXPECT_EQ(Eval("seen[1]"), "nil");
}

}
