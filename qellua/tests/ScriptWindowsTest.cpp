// Script dialogs' parents and script popup windows: their bound operations for keys, activation, closing and the
// command chain.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/controls/LuaDialog.h"
#include "qellua/controls/LuaPopupWindow.h"
#include "qellua/ui/SupplierProxy.h"

#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QWidget>

#include <string>

namespace qellua_tests {

namespace {

using kirn::uisupport::CommandHandlerBase;
using qellua::ui::LuaPopupWindow;
namespace ui = qelui::ui;

// The script's operation records the id it receives, and the command test compares that with this
// number.
constexpr int32_t kCommand = 4242;

// Each test starts with a popup window in the script global w, the drawing supplier in S and an
// empty list calls, in which bound operations leave traces for the test to read.
class ScriptWindowsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The creators of dialogs and popup windows take the supplier as their first argument, so
        // it must be a global before any script here runs.
        qellua::vellam::PushSupplierProxy(L, ui::UI_NodeManager::Get()->GetOSDrawSupplier());
        lua_setglobal(L, "S");
        Run("w = qc.NewPopupWindow(S) calls = {}");
        window_ = ControlOf<LuaPopupWindow>("w");
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        // The current command handler is shared by the whole process. Clearing it before the base
        // fixture tears down keeps a window of this test from staying current in the next one.
        CommandHandlerBase::SetCurrentCommandHandler(nullptr);
        ControlsTest::TearDown();
    }

    // Binds the function text under the name, as the popup window's operation.
    void Bind(const std::string& name, const std::string& function)
    {
        // Both texts are pasted into Lua source, so the name must not contain a quote. Binding the
        // same name again replaces the former operation, which the tests with case tables rely on.
        Run("w:BindPopupWindowOperation('" + name + "', " + function + ")");
    }

    // Borrowed from the script: the window lives by the reference in w, so this pointer must not
    // be used once a test has released or replaced w.
    LuaPopupWindow* window_ = nullptr;
};

// One answer of the enablement operation, with what CommandEnabled must then return and leave in
// its arguments.
struct EnablementCase {
    const char* name;
    const char* function;
    bool handled;
    bool enabled;
    bool checked;
    std::u16string text;
};

}

TEST_F(ScriptWindowsTest, DialogWithoutParentBelongsToTheMainWindow)
{
    // The main window that a dialog without a parent falls back to exists only once the workspace
    // is set up.
    app_->InitWorkspace();
    Run("d = qc.NewDialog(S, 'Title', {x = 100, y = 100}, {x = 200, y = 80}, nil)");
    auto* dialog = ControlOf<qellua::ui::LuaDialog>("d");
    ASSERT_NE(dialog, nullptr);
    const ui::OS_Window* main = app_->GetWorkspace()->GetMainTopLevelWindow()->GetWindowNode();
    // The platform windows are Qt widgets, so ownership is checked as the widget parent, which the
    // window system acts on.
    EXPECT_EQ(static_cast<QWidget*>(dialog->GetPlatformWindow())->parentWidget(),
              static_cast<QWidget*>(main->GetPlatformWindow()));
    EXPECT_EQ(dialog->UI_GetTitle(), u"Title");
    EXPECT_EQ(dialog->UI_GetLocalRectF().width, 200);
    EXPECT_EQ(dialog->UI_GetLocalRectF().height, 80);
    EXPECT_TRUE(dialog->GetCanCloseWithOk());
    // Until something closes the dialog its response reads -1.
    EXPECT_EQ(Eval("d:GetResponse()"), "-1");
}

TEST_F(ScriptWindowsTest, DialogOfAControlIsOwnedByItsWindow)
{
    Run("d = qc.NewDialog(S, 'Title', {x = 0, y = 0}, {x = 10, y = 10}, w)");
    // The parent argument is a control here, and the dialog's owner is the window that control
    // belongs to, in this case the popup itself.
    EXPECT_EQ(ControlOf<qellua::ui::LuaDialog>("d")->GetOwner(), window_);
    // Two dialogs must share one metatable. The second is also made with an empty title and no
    // size, which has to be accepted.
    EXPECT_EQ(Eval("getmetatable(d) == getmetatable(qc.NewDialog(S, '', {x = 0, y = 0}, {x = 0, y = 0}, w))"),
              "true");
}

TEST_F(ScriptWindowsTest, PopupWindowIsMadeAtItsStructureRectAndTakesFocus)
{
    EXPECT_EQ(window_->UI_GetGlobalStructureRect(), qelcore::geom::Rect32(0, 0, 100, 100));
    EXPECT_TRUE(window_->UI_WantsKeyboardFocus());
    EXPECT_FALSE(window_->GetFlag());
    // The optional second argument sets the flag: left out above it gives false, and the number 1
    // counts as true.
    Run("w2 = qc.NewPopupWindow(S, 1)");
    EXPECT_TRUE(ControlOf<LuaPopupWindow>("w2")->GetFlag());
    Run("assert(w.kUIKeyboardEvent == 'uiKeyboardEvent' and w.kDuringClose == 'duringClose' "
        "and w.kOnCloseIfPopup == 'OnCloseIfPopup' and w.kUI_ActivationChanged == 'UI_ActivationChanged' "
        "and w.kWindowActivation_ACTIVATED == 0 and w.kWindowActivation_CLICK_ACTIVATED == 1 "
        "and w.kWindowActivation_DEACTIVATED == 2)");
}

// The window's own keyboard handling (here the node's bound function) runs unless the bound operation handled
// the key; a failing operation counts as handled.
TEST_F(ScriptWindowsTest, KeyboardOperationDecidesWhetherTheToolkitHandlesTheKey)
{
    // The toolkit member tells whether the window's own handling must still be reached after the
    // operation has answered.
    const struct {
        const char* function;
        bool toolkit;
    } cases[] = {
        {"function(node, event) calls[#calls + 1] = node:UI_GetNodeID() return false end", true},
        {"function() return nil end", true},
        {"function() return true end", false},
        {"function() error('key failure') end", false},
    };
    // The first operation records the id of the node it is given; reading "popup" at the end
    // proves that it got this window.
    Run("w:UI_SetNodeID('popup')");
    bool toolkitHandled = false;
    // Takes the place of the toolkit's own handling. It reports the key as handled, so the event
    // succeeds in the cases that get this far.
    window_->UI_SetCustomKeyboardEventFunction([&](ui::UI_Node*, const ui::KeyboardEvent&, bool& handled) {
        toolkitHandled = true;
        handled = true;
        return true;
    });
    const ui::KeyboardEvent event(ui::kKeyboardAction_Down, ui::KeyCode(), u'a');
    for (const auto& keyCase : cases) {
        SCOPED_TRACE(keyCase.function);
        toolkitHandled = false;
        Bind("uiKeyboardEvent", keyCase.function);
        // True in all four cases, since either the operation or the function above handles the
        // key; only toolkitHandled tells which one it was.
        EXPECT_TRUE(window_->UI_DoKeyboardEvent(window_, event));
        EXPECT_EQ(toolkitHandled, keyCase.toolkit);
        // Checked after every case, because the raising operation must leave the stack as empty as
        // the others do.
        EXPECT_EQ(lua_gettop(lua_getmainstate(L)), 0);
    }
    EXPECT_EQ(Eval("calls[1]"), "popup");
    window_->UI_SetCustomKeyboardEventFunction(nullptr);
    Bind("uiKeyboardEvent", "function() return false end");
    EXPECT_FALSE(window_->UI_DoKeyboardEvent(window_, event));
}

TEST_F(ScriptWindowsTest, ActivationAndClosingCallTheirOperations)
{
    // Both events come before anything is bound and must pass without a script call; the final
    // list has no entry from them.
    window_->UI_ActivationChanged(ui::kWindowActivation_Activated);
    window_->UI_DuringClose();
    Bind("UI_ActivationChanged", "function(value) calls[#calls + 1] = value end");
    Bind("duringClose", "function(...) calls[#calls + 1] = 'closing' .. select('#', ...) end");
    for (const ui::WindowActivation activation :
         {ui::kWindowActivation_ClickActivated, ui::kWindowActivation_Deactivated, ui::kWindowActivation_Activated})
        window_->UI_ActivationChanged(activation);
    window_->UI_Close();
    // The activations arrive in the order sent, as their script constants 1, 2 and 0. The closing
    // operation gets no arguments, so its count makes the last entry "closing0".
    EXPECT_EQ(Eval("table.concat(calls, ' ')"), "1 2 0 closing0");
    EXPECT_FALSE(window_->UI_IsShown());
}

TEST_F(ScriptWindowsTest, CommandHandlerHandlesOnlyOnTrue)
{
    // Only the boolean true counts. The truthy answers 1 and 'yes', no answer at all and an error
    // all leave the command unhandled.
    const struct {
        const char* function;
        bool handled;
    } cases[] = {
        {"function(id) calls[#calls + 1] = id return true end", true},
        {"function() return 1 end", false},
        {"function() return 'yes' end", false},
        {"function() end", false},
        {"function() error('command failure') end", false},
    };
    Run("w:SetAsCommandHandler()");
    // The window is already current but has no operation bound, so the chain finds nobody to
    // handle the command.
    EXPECT_FALSE(CommandHandlerBase::CallCommandChain(kCommand));
    for (const auto& commandCase : cases) {
        SCOPED_TRACE(commandCase.function);
        Bind("cmdHandler", commandCase.function);
        EXPECT_EQ(CommandHandlerBase::CallCommandChain(kCommand), commandCase.handled);
        EXPECT_EQ(lua_gettop(lua_getmainstate(L)), 0);
    }
    // Only the first case writes to calls, so this entry is the id as it came through the chain.
    EXPECT_EQ(Eval("calls[1]"), std::to_string(kCommand));
}

TEST_F(ScriptWindowsTest, CommandEnablementReadsTheAnswerTable)
{
    // Unlike the command operation, this one takes any truthy isHandled, such as 1. The Lua
    // escapes \195\169 are the two UTF-8 bytes of one letter, which must arrive as the single
    // character U+00E9. A table as text is ignored, and an answer that is unhandled, no table or
    // an error changes nothing.
    const EnablementCase cases[] = {
        {"renamed and disabled",
         "function() return {isHandled = true, isEnabled = false, newDisplayString = 'Renamed \\195\\169'} end", true,
         false, false, u"Renamed \u00e9"},
        {"checked, number as text", "function() return {isHandled = 1, isEnabled = 1, isChecked = true, "
                                    "newDisplayString = 12} end",
         true, true, true, u"12"},
        {"text of no string kept", "function() return {isHandled = true, isEnabled = true, newDisplayString = {}} end",
         true, true, false, u"Old"},
        {"not handled", "function() return {isHandled = false, isEnabled = true} end", false, true, true, u"Old"},
        {"no table", "function() return true end", false, true, true, u"Old"},
        {"raising", "function() error('enablement failure') end", false, true, true, u"Old"},
    };
    for (const EnablementCase& enablement : cases) {
        SCOPED_TRACE(enablement.name);
        Bind("cmdEnablement", enablement.function);
        // Starting from true, true and "Old" makes an untouched argument differ from one set to
        // false or renamed.
        bool enabled = true;
        bool checked = true;
        std::u16string text = u"Old";
        EXPECT_EQ(window_->CommandEnabled(kCommand, enabled, checked, text), enablement.handled);
        EXPECT_EQ(enabled, enablement.enabled);
        EXPECT_EQ(checked, enablement.checked);
        EXPECT_EQ(text, enablement.text);
        EXPECT_EQ(lua_gettop(lua_getmainstate(L)), 0);
    }
    Run("w:SetAsCommandHandler()");
    Bind("cmdEnablement", "function() return {isHandled = true, isEnabled = true, newDisplayString = 'Go'} end");
    // The start values are now reversed, so both flags have to change on the way through the
    // chain: enabled to true by the answer, checked to false because the answer lacks it.
    bool enabled = false;
    bool checked = true;
    std::u16string text;
    EXPECT_TRUE(CommandHandlerBase::CallCommandEnabledChain(kCommand, enabled, checked, text));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked);
    EXPECT_EQ(text, u"Go");
}

TEST_F(ScriptWindowsTest, SetAsCommandHandlerOnAReleasedWindowClearsTheCurrentHandler)
{
    Run("w:SetAsCommandHandler()");
    EXPECT_EQ(CommandHandlerBase::GetCurrentCommandHandler(), window_);
    // After the release w is still a script value but has no window behind it. The call must
    // neither fail nor leave the old pointer current.
    Run("w:Release() w:SetAsCommandHandler()");
    EXPECT_EQ(CommandHandlerBase::GetCurrentCommandHandler(), nullptr);
}

// Each operation drops the last reference to its window while it runs; the callers of closing and of keys hold
// their window as the toolkit's dispatch does, the command chain does not.
TEST_F(ScriptWindowsTest, OperationsMayDeleteTheirWindow)
{
    // Each trigger sets off one operation through the path that the toolkit would take. It may use
    // the raw pointer afterwards only if it holds a reference of its own.
    const struct {
        const char* operation;
        void (*trigger)(LuaPopupWindow* window);
    } cases[] = {
        {"cmdHandler", [](LuaPopupWindow*) { EXPECT_TRUE(CommandHandlerBase::CallCommandChain(kCommand)); }},
        {"cmdEnablement",
         [](LuaPopupWindow*) {
             bool enabled = false;
             bool checked = false;
             std::u16string text;
             // The operation returns true, which is no answer table, so the result is not checked;
             // the chain only has to survive the window's end.
             CommandHandlerBase::CallCommandEnabledChain(kCommand, enabled, checked, text);
         }},
        {"duringClose",
         [](LuaPopupWindow* window) {
             // Without this reference the window would be destroyed while UI_Close is still
             // running on it.
             const ui::UI_NodeP held(window);
             window->UI_Close();
         }},
        {"uiKeyboardEvent",
         [](LuaPopupWindow* window) {
             const ui::UI_NodeP held(window);
             const ui::KeyboardEvent key(ui::kKeyboardAction_Down, ui::KeyCode(), u'x');
             EXPECT_TRUE(window->UI_DoKeyboardEvent(window, key));
         }},
    };
    for (const auto& deleting : cases) {
        SCOPED_TRACE(deleting.operation);
        // The operation releases the window, clears the global and collects at once, so the
        // script's last hold on the window goes while its own operation is on the call stack.
        Run("w = qc.NewPopupWindow(S) w:SetAsCommandHandler() w:BindPopupWindowOperation('" +
            std::string(deleting.operation) + "', function() w:Release() w = nil collectgarbage() return true end)");
        deleting.trigger(ControlOf<LuaPopupWindow>("w"));
        // Clearing w happens inside the operation, so nil here also proves that the operation ran.
        EXPECT_EQ(Eval("w"), "nil");
        // A handler that went away is no longer current.
        EXPECT_EQ(CommandHandlerBase::GetCurrentCommandHandler(), nullptr);
    }
}

}
