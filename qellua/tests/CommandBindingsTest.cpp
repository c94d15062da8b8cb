// The tool bar module, script command attachments on the application and on panels, and the application module.
#include "qellua/tests/WorkspaceFixture.h"

#include "qellua/workspace/LuaBackedToolsTab.h"

#include "toolkit/kirn/uisupport/SyntheticCmdMgr.h"
#include "toolkit/qelworkspace/sharedui/ToolsTab.h"

namespace qellua_tests {

namespace {

namespace qw = qellua::workspace;
using kirn::uisupport::CommandHandlerBase;

// What the command chain reported for one command, also used as the expected half of a table row.
struct CommandState {
    bool handled;
    bool enabled;
    bool checked;
    std::u16string text;
};

CommandState AskChain(int32_t commandId)
{
    // The text starts as "old", so a test can tell a handler that left the display text alone from
    // one that set it.
    CommandState state{false, false, false, u"old"};
    state.handled = CommandHandlerBase::CallCommandEnabledChain(commandId, state.enabled, state.checked, state.text);
    return state;
}

class CommandBindingsTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        Run("CA = require 'qellua.qelCmdAttachment' A = require 'qellua.kirn.app'");
    }
    void TearDown() override
    {
        // The current handler may be a panel that the base class is about to destroy, so it is
        // cleared first.
        CommandHandlerBase::SetCurrentCommandHandler(nullptr);
        WorkspaceTest::TearDown();
    }

    qw::LuaBackedToolsTab* Tools() { return dynamic_cast<qw::LuaBackedToolsTab*>(FirstOfType("tools")); }
    // Of the button added last for the id.
    bool ToolEnabled(int32_t id)
    {
        // An id without a button also answers false. A false result therefore covers both a
        // disabled tool and one that was never added.
        bool enabled = false;
        for (auto child = Tools()->ChildBegin(); child != Tools()->ChildEnd(); ++child) {
            auto* button = dynamic_cast<qelworkspace::sharedui::ToolPictureButton*>(child->get());
            if (button && button->GetToolID() == id)
                enabled = !button->UI_IsDisabled();
        }
        return enabled;
    }
};

}

TEST_F(CommandBindingsTest, ToolBarAddsEnablesAndReportsTools)
{
    // The creator runs inside CreateTab and leaves the tool bar in the global bar, which the later
    // chunks go on using.
    Run(R"(
        changes = {}
        W.RegisterToolbarCreator('tools', 'Tools', function(h)
            bar = h:GetAsToolbar()
            bar:AddTool(1, 'One', 'one')
            bar:AddTool(2, 'Two')
            bar:AddTool(3, 'Three', 'three', 'extra', 5)
            bar:AddSeparator()
            bar:AddTool(4, 'Four', 'four')
            bar:AddTool(4, 'Four again', 'four')
            bar:RegisterToolChangedCallback(function(id, handle) changes[#changes + 1] = 'first' end)
            bar:RegisterToolChangedCallback(function(id, handle)
                changes[#changes + 1] = id .. ':' .. handle:GetTabType() .. ':' .. tostring(handle:GetAsToolbar() ~= nil)
            end)
        end)
        W.CreateTab('tools')
    )");
    ASSERT_NE(Tools(), nullptr);
    // Three or five arguments add nothing.
    EXPECT_TRUE(ToolEnabled(1));
    EXPECT_FALSE(ToolEnabled(2));
    EXPECT_FALSE(ToolEnabled(3));
    EXPECT_EQ(Tools()->GetWorkSpacePopupWidth(), qelworkspace::sharedui::ToolsTab::kDefaultWorkspacePopupWidth + 50);

    Run("bar:SetAllToolsEnabled(false)");
    EXPECT_FALSE(ToolEnabled(1));
    EXPECT_FALSE(ToolEnabled(4));
    // Without an argument SetAllToolsEnabled enables. The unknown id 99 must be ignored, as an
    // error would fail Run.
    Run("bar:SetAllToolsEnabled() bar:DisableTool(4) bar:DisableTool(99)");
    EXPECT_TRUE(ToolEnabled(1));
    EXPECT_FALSE(ToolEnabled(4));
    Run("bar:EnableTool(4) bar:SetWorkspacePopupEnablement(false)");
    EXPECT_TRUE(ToolEnabled(4));
    EXPECT_TRUE(Tools()->GetWorkspacePopup()->UI_IsDisabled());

    Run("changes = {} bar:SetActiveToolID(4)");
    EXPECT_EQ(Eval("bar:GetActiveToolID()"), "4");
    // The first entry comes from the second callback, not 'first': registering again replaces the
    // earlier callback.
    EXPECT_EQ(Eval("changes[1]"), "4:tools:true");
    Run("bar:SetActiveToolID(1)");
    EXPECT_EQ(Eval("bar:GetPreviouslyActiveToolID()"), "4");
}

TEST_F(CommandBindingsTest, ToolBarObjectsOutliveTheirPanelQuietly)
{
    // Both objects are kept in globals so that they live on after the creator has returned and the
    // panel is closed.
    Run("W.RegisterToolbarCreator('tools', 'Tools', function(h) bar = h:GetAsToolbar() barHandle = h "
        "bar:AddTool(1, 'One', 'one') end) W.CreateTab('tools')");
    Run("W.CloseTabByTabId(barHandle:GetID())");
    // The closed panel has to be really gone before the calls below, or they would still find a
    // live tool bar.
    ReleaseDiscarded();
    // Each call must return nothing and raise nothing; an error would make Eval answer "error:
    // ..." in place of "0".
    for (const char* call : {"bar:AddSeparator()", "bar:GetActiveToolID()", "bar:SetActiveToolID(1)",
                             "bar:AddTool(2, 'Two', 'two')", "bar:SetAllToolsEnabled(false)"})
        EXPECT_EQ(Eval(std::string("select('#', ") + call + ")"), "0") << call;
    // The old handle still answers an object for GetAsToolbar, since a nil there would raise an
    // error; that object is as quiet as bar.
    EXPECT_EQ(Eval("select('#', barHandle:GetAsToolbar():GetActiveToolID())"), "0");
}

TEST_F(CommandBindingsTest, AttachmentResultsAreReadAsTables)
{
    // The methods read the globals enableResult and handleResult when called, so the cases below
    // change the answer without registering again.
    Run(R"(
        object = {}
        function object:doCmdEnable(id) return enableResult end
        function object:doCmdHandle(id) handledIds[#handledIds + 1] = id return handleResult end
        handledIds = {}
        CA.registerCmdAttachment()
        CA.registerCmdAttachment(object, object)
    )");
    // Neither the call without arguments nor the one with two adds an attachment, and neither
    // raises; exactly one object is needed.
    EXPECT_EQ(app_->GetAttachmentCount(), 0u);
    Run("CA.registerCmdAttachment(object)");
    EXPECT_EQ(app_->GetAttachmentCount(), 1u);
    struct Case {
        const char* result;
        CommandState expected;
    };
    // Missing fields count as false and keep the old text, the number 42 becomes the text "42",
    // isEnabled means nothing without isHandled, and a result that is no table is not handled.
    const Case cases[] = {
        {"{isHandled = true}", {true, false, false, u"old"}},
        {"{isHandled = true, isEnabled = true, isChecked = true, newDisplayString = 42}", {true, true, true, u"42"}},
        {"{isHandled = false, isEnabled = true}", {false, false, false, u"old"}},
        {"'yes'", {false, false, false, u"old"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.result);
        Run(std::string("enableResult = ") + test.result);
        const CommandState state = AskChain(7);
        EXPECT_EQ(state.handled, test.expected.handled);
        EXPECT_EQ(state.enabled, test.expected.enabled);
        EXPECT_EQ(state.checked, test.expected.checked);
        EXPECT_EQ(state.text, test.expected.text);
        // Asking the chain from C++ must leave the script stack as it was, whatever the method
        // returned.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    Run("handleResult = {isHandled = true}");
    EXPECT_TRUE(CommandHandlerBase::CallCommandChain(8));
    Run("handleResult = true");
    // A plain true is not enough for doCmdHandle either; the result must be a table with isHandled
    // set.
    EXPECT_FALSE(CommandHandlerBase::CallCommandChain(8));
    // A missing method fails the call, which leaves the command to the chain.
    Run("object.doCmdEnable = nil");
    EXPECT_FALSE(AskChain(7).handled);
    EXPECT_NE(Error("CA.registerCmdAttachment(5)"), "");
}

TEST_F(CommandBindingsTest, PanelsTakeAttachmentsAndPostedCommandsReachThem)
{
    Run(R"(
        seen = {}
        object = {doCmdEnable = function(self, id) return {isHandled = true, isEnabled = id == 5} end,
                  doCmdHandle = function(self, id) seen[#seen + 1] = id return {isHandled = true} end}
        W.RegisterTabCreator('t', 'T', function(h) installed = h:canInstallAttachment() and h:installAttachment(object) end)
        W.CreateTab('t')
    )");
    // True only if the panel both allows an attachment and then takes it, as the creator joins the
    // two calls with "and".
    EXPECT_EQ(Eval("installed"), "true");
    // The attachment belongs to the panel, so the chain meets it only when it starts there; the
    // panel is made the current handler for that.
    CommandHandlerBase::SetCurrentCommandHandler(dynamic_cast<kirn::uisupport::CommandHandler*>(FirstOfType("t")));
    EXPECT_TRUE(AskChain(5).enabled);
    EXPECT_FALSE(AskChain(6).enabled);
    Run("A.GetApp():PostCommand(5)");
    // The posted command has already been handled when Run returns, and once: seen holds a single
    // 5.
    EXPECT_EQ(Eval("table.concat(seen, ',')"), "5");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CommandBindingsTest, ApplicationObjectAndSyntheticCommands)
{
    Run("a, b = A.GetApp(), A.GetApp()");
    // Two calls give two distinct script objects for the one application. The % in the pattern
    // makes the parenthesis a plain character.
    EXPECT_EQ(Eval("tostring(a) ~= tostring(b) and tostring(a):match('^kIrnApp%(') ~= nil"), "true");
    EXPECT_EQ(Eval("A.appActivated .. A.appDeactivated"), "appActivatedappDeactivated");
    Run("first = a:ReserveCmdRange(3) one = a:ReserveCmd()");
    // The range takes first to first + 2, so the next single id is first + 3.
    EXPECT_EQ(Eval("one - first"), "3");
    // The last id of the range and the single one count as synthetic; one + 1 has not been
    // reserved yet and does not.
    EXPECT_EQ(Eval("a:IsSyntheticCmdID(first + 2) and a:IsSyntheticCmdID(one) and not a:IsSyntheticCmdID(one + 1)"),
              "true");
    EXPECT_EQ(Eval("a:IsSyntheticCmdID(5)"), "false");
    EXPECT_EQ(Eval("select('#', a:GetMainMenu())"), "0");
    Run("a:GetAppSettings():SetStringValue('recent', 'x')");
    std::u16string value;
    // Read through the application itself, which shows that the script wrote to its settings and
    // not to a copy.
    EXPECT_TRUE(app_->GetAppSettings()->GetStringValue("recent", value));
}

TEST_F(CommandBindingsTest, ActivationCallbacksRunInOrderAndAreRemovedByName)
{
    // The second callback notes its name and then raises, so a "three" in the order shows that one
    // failing callback does not stop those after it.
    Run(R"(
        order = {}
        one = A.AddAppActivationCallback('appActivated', function() order[#order + 1] = 'one' end)
        two = A.AddAppActivationCallback('appActivated', function() order[#order + 1] = 'two' error('boom') end)
        three = A.AddAppActivationCallback('appActivated', function() order[#order + 1] = 'three' end)
        off = A.AddAppActivationCallback('appDeactivated', function() order[#order + 1] = 'off' end)
        lower = A.AddAppActivationCallback('appactivated', function() end)
    )");
    // Names are matched with their case, so 'appactivated' registers nothing and gets the id 0.
    EXPECT_EQ(Eval("lower"), "0");
    // Answers which callbacks ran, in order, and empties the list so that each broadcast is judged
    // alone.
    auto broadcast = [this](kirn::app::AppActivationMessage::Status status) {
        app_->GetAppActivationNotifier().BroadcastMessage(kirn::app::AppActivationMessage(status));
        const std::string order = Eval("table.concat(order, ',')");
        Run("order = {}");
        return order;
    };
    EXPECT_EQ(broadcast(kirn::app::AppActivationMessage::kActivated), "one,two,three");
    EXPECT_EQ(broadcast(kirn::app::AppActivationMessage::kDeactivated), "off");
    // Removing under the wrong name still finds it; an id no list holds is ignored and stays usable.
    Run("A.RemoveAppActivationCallback('appDeactivated', two) A.RemoveAppActivationCallback('appActivated', off + 1000)");
    EXPECT_EQ(broadcast(kirn::app::AppActivationMessage::kActivated), "one,three");
    Run("A.RemoveAppActivationCallback('appDeactivated', off)");
    EXPECT_EQ(broadcast(kirn::app::AppActivationMessage::kDeactivated), "");
    // Opening the module again ends the earlier registrations.
    Run("A = require 'qellua.kirn.app' package.loaded['qellua.kirn.app'] = nil A = require 'qellua.kirn.app'");
    EXPECT_EQ(broadcast(kirn::app::AppActivationMessage::kActivated), "");
}

}
