// Script-backed panels: creators of the three kinds, every bound operation with its arguments and results, drawing
// over the tab background, snap sizes, timers, and handles by id and direct ones after their panel has gone.
#include "qellua/tests/WorkspaceFixture.h"

#include "qellua/workspace/LuaBackedTabPanel.h"
#include "qellua/workspace/TabPanelHandle.h"

#include "toolkit/qelcore/proplist/PropList.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/Events.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_SubView.h"
#include "toolkit/qelui/utility/OSMenu.h"
#include "toolkit/qelworkspace/workspace/WorkspaceBorderElement.h"

#include <QImage>
#include <QTest>

#include <vector>

namespace qellua_tests {

namespace {

namespace qw = qellua::workspace;
using qelworkspace::workspace::TabPanel;

// Gives each test an attach function for its creators. It binds an operation for nearly every
// event, files the handle under its tab type in byType, and takes the answers of enablement,
// command and flyout operations from the results table, so a test changes an answer without
// binding again.
class ScriptPanelTest : public WorkspaceTest {
protected:
    // The mouse event constructor is replaced by one that returns its table unchanged, so
    // operations read plain fields such as positionX. The extra parentheses around select in note
    // cut its results to one value, which is all tostring should get.
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // Every operation appends its name and arguments to "log".
        Run(R"(
            log = {}
            function note(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end
                log[#log + 1] = table.concat(t, ' ') end
            function qellua_CreateNewQELUIMouseEvent(t) return t end
            results = {}
            byType = {}
            function attach(h)
                attached = h
                byType[h:GetTabType()] = h
                h:bindQelOperation(TP.uiSizeChanged, function(r) note('size', r.width, r.height) end)
                h:bindQelOperation(TP.uiMouseEvent, function(e) note('mouse', e.positionX, e.positionY) end)
                h:bindQelOperation(TP.uiShow, function(s) note('show', s, shownNow()) end)
                h:bindQelOperation(TP.cmdEnablement, function(id) return results.enable end)
                h:bindQelOperation(TP.cmdHandler, function(id) note('handle', id) return results.handle end)
                h:bindQelOperation(TP.tabDestroyed, function(d) note('destroyed', d:GetID(), d:GetTabType()) end)
                h:bindQelOperation(TP.orientationChanged, function(v) note('orientation', v) end)
                h:bindQelOperation(TP.populateFlyoutMenu, function(m) m:AppendItem('Script item', 77) end)
                h:bindQelOperation(TP.doFlyoutMenuCommand, function(id) note('flyout', id) return results.flyout end)
                h:bindQelOperation(TP.doSaveStateData, function(p) keptList = p p:SetStringValue('k', 'v') end)
                h:bindQelOperation(TP.doLoadStateData, function(p) note('load', p:GetStringValue('k')) end)
            end
        )");
        // Lets the uiShow operation report whether the panel is already shown while the operation
        // runs. It looks at the panel attached last, and answers false when there is no handle or
        // its panel is gone.
        lua_pushcfunction(L, [](lua_State* state) {
            lua_getglobal(state, "attached");
            auto* handle = static_cast<qw::TabPanelHandle*>(lua_touserdata(state, -1));
            TabPanel* panel = handle ? qw::GetTabPanel(*handle) : nullptr;
            lua_pushboolean(state, panel && panel->UI_IsShown());
            // The handle is still on the stack below the boolean; Lua takes only the top value as
            // the result and drops the rest.
            return 1;
        });
        lua_setglobal(L, "shownNow");
    }

    // Returns the entries since the last call, joined as in "show false true; show true false",
    // and empties the log so that the next check sees only new ones.
    std::string Log()
    {
        const std::string log = Eval("table.concat(log, '; ')");
        // note looks the global up on each call, so it writes to this new table from here on.
        Run("log = {}");
        return log;
    }

    qelui::ui::UI_Node* Node(const char* global)
    {
        lua_getglobal(L, global);
        auto* handle = static_cast<qw::TabPanelHandle*>(luaL_checkudata(L, -1, qw::kTabPanelMetatable));
        lua_pop(L, 1);
        return qw::GetTabPanel(*handle);
    }
};

}

TEST_F(ScriptPanelTest, CreatorsMakeThePanelClassOfTheirKind)
{
    Run("W.RegisterTabCreator('tab', 'Tab', attach) W.RegisterToolbarCreator('tools', 'Tools', attach) "
        "W.RegisterWorkspaceBorderElementCreator('strip', 'Strip', attach)");
    // Scripts count static elements from 1 and the window counts from 0, so the strip put at 3 is
    // read back at 2 below.
    Run("W.CreateTab('tab') W.CreateTab('tools') W.SetStaticElement('strip', 3)");
    TabPanel* tab = FirstOfType("tab");
    TabPanel* tools = FirstOfType("tools");
    TabPanel* strip = Space()->GetMainTopLevelWindow()->GetStaticElement(2);
    ASSERT_TRUE(tab && tools && strip);
    // The casts tell the classes apart: a plain panel, one built on the tools tab, and a border
    // element.
    EXPECT_NE(dynamic_cast<qw::LuaBackedTabPanel<TabPanel>*>(tab), nullptr);
    EXPECT_NE(dynamic_cast<qw::LuaBackedTabPanel<qw::LuaBackedToolsTab>*>(tools), nullptr);
    EXPECT_NE(dynamic_cast<qelworkspace::workspace::WorkspaceBorderElement*>(strip), nullptr);
    EXPECT_EQ(tab->GetName(), u"Tab");
    // The kept attach handle finds its panel by id; only the tool bar's creator gives a tool bar.
    EXPECT_EQ(Eval("byType.tools:GetTabType() .. tostring(byType.tools:GetAsToolbar() ~= nil)"), "toolstrue");
    EXPECT_EQ(Eval("byType.strip:GetAsToolbar() == nil and byType.tab:GetAsToolbar() == nil"), "true");
    Run("t = W.FindFirstTabByType('tab')");
    // The and chain yields the name only if the handle can bind and is no tool bar; otherwise Eval
    // would give another value.
    EXPECT_EQ(Eval("t:canBindQelOperations() and t:GetAsToolbar() == nil and t:GetName()"), "Tab");
}

TEST_F(ScriptPanelTest, OperationsGetTheirArgumentsAndTheShowComesFirst)
{
    Run("W.RegisterTabCreator('tab', 'Tab', attach) W.CreateTab('tab')");
    TabPanel* panel = FirstOfType("tab");
    ASSERT_NE(panel, nullptr);
    // Throws away whatever creating the tab has logged.
    Log();
    panel->UI_Show(false);
    panel->UI_Show(true);
    // In each entry the first value is the new state and the second the panel's state at that
    // moment. They are opposite, which proves that the operation runs before the panel changes.
    EXPECT_EQ(Log(), "show false true; show true false");
    panel->UI_SetLocalRectF({0, 0, 120, 80});
    qelui::ui::MouseEvent event(qelui::ui::kMouseAction_Down, {5, 6});
    // The event counts as handled although the operation returns nothing.
    EXPECT_TRUE(panel->UI_DoMouseEvent(panel, event));
    panel->NotifyOrientationChanged(true);
    EXPECT_EQ(Log(), "size 120 80; mouse 5 6; orientation true");

    const qelui::utility::OSMenuP menu = qelui::utility::CreateOSMenu();
    panel->PopulateFlyoutMenu(menu.get());
    // The script's item is appended, so it is looked up at the end, whatever items the panel put
    // in before it.
    EXPECT_EQ(menu->GetItemID(menu->Size() - 1), 77);

    qelcore::proplist::PropList state;
    // The operation writes k and also keeps the list in keptList, for the late write tried further
    // down.
    panel->DoSaveStateData(&state);
    std::u16string value;
    EXPECT_TRUE(state.GetStringValue("k", value));
    EXPECT_EQ(value, u"v");
    panel->DoLoadStateData(&state);
    EXPECT_EQ(Log(), "load v");
    // The lent list is out of reach once the call is over.
    Run("pcall(keptList.SetStringValue, keptList, 'k', 'w')");
    // The pcall hides whether the late write raised an error, so the proof lies in the value,
    // which must still be "v".
    EXPECT_TRUE(state.GetStringValue("k", value));
    EXPECT_EQ(value, u"v");
    // None of the calls above may leave anything on the script's stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptPanelTest, CommandResultsAreReadAsTables)
{
    Run("W.RegisterTabCreator('tab', 'Tab', attach) W.CreateTab('tab')");
    // The command interface is a separate base of the script-backed class, hence the cast from the
    // panel.
    auto* handler = dynamic_cast<kirn::uisupport::CommandHandler*>(FirstOfType("tab"));
    ASSERT_NE(handler, nullptr);
    // The enable text is a Lua expression for the operation's answer; the other members are what
    // CommandEnabled must return and leave in its arguments.
    struct Case {
        const char* enable;
        bool handled, enabled, checked;
        std::u16string text;
    };
    // A handled answer sets both flags, and a missing one reads as false: {isHandled = true} turns
    // enabled from true to false. Any truthy value sets a flag, so isChecked = 1 checks. The text
    // changes only when given, and the number 12 becomes "12". An unhandled or non-table answer
    // leaves true, true and "old" as they were.
    const Case cases[] = {
        {"{isHandled = true}", true, false, false, u"old"},
        {"{isHandled = true, isEnabled = true, isChecked = 1, newDisplayString = 'New'}", true, true, true, u"New"},
        {"{isHandled = true, isEnabled = true, newDisplayString = 12}", true, true, false, u"12"},
        {"{isHandled = false, isEnabled = true}", false, true, true, u"old"},
        {"true", false, true, true, u"old"},
        {"nil", false, true, true, u"old"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.enable);
        Run(std::string("results.enable = ") + test.enable);
        // Both flags start as true so that a cleared flag can be told from an untouched one.
        bool enabled = true, checked = true;
        std::u16string text = u"old";
        EXPECT_EQ(handler->CommandEnabled(5, enabled, checked, text), test.handled);
        EXPECT_EQ(enabled, test.enabled);
        EXPECT_EQ(checked, test.checked);
        EXPECT_EQ(text, test.text);
    }
    // Only the boolean true counts as handled here; the truthy values 1 and {} do not.
    const std::pair<const char*, bool> handles[] = {{"true", true}, {"false", false}, {"1", false}, {"{}", false}};
    for (const auto& [result, handled] : handles) {
        Run(std::string("results.handle = ") + result);
        EXPECT_EQ(handler->HandleCommand(9), handled) << result;
    }
    auto* panel = FirstOfType("tab");
    // Flyout commands follow Lua's own truth instead: 0 and 'x' count as handled, and only false
    // and nil do not.
    const std::pair<const char*, bool> flyouts[] = {{"0", true}, {"false", false}, {"nil", false}, {"'x'", true}};
    for (const auto& [result, handled] : flyouts) {
        Run(std::string("results.flyout = ") + result);
        EXPECT_EQ(panel->DoFlyoutMenuCommand(3), handled) << result;
    }
    Run("results.enable = nil");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptPanelTest, AnUnboundPanelAnswersNothing)
{
    // The creator binds nothing, so each call below has to manage without a script operation.
    Run("W.RegisterTabCreator('bare', 'Bare', function(h) end) W.CreateTab('bare')");
    TabPanel* panel = FirstOfType("bare");
    auto* handler = dynamic_cast<kirn::uisupport::CommandHandler*>(panel);
    ASSERT_TRUE(panel && handler);
    bool enabled = true, checked = true;
    std::u16string text = u"t";
    EXPECT_FALSE(handler->CommandEnabled(1, enabled, checked, text));
    EXPECT_FALSE(handler->HandleCommand(1));
    EXPECT_FALSE(panel->DoFlyoutMenuCommand(1));
    qelui::ui::MouseEvent event(qelui::ui::kMouseAction_Down, {1, 1});
    // The result is left unchecked; the call only has to get through without an operation.
    panel->UI_DoMouseEvent(panel, event);
    // The list starts with one entry, so the check below shows that an unbound panel neither
    // clears it nor adds to it.
    std::vector<qelworkspace::workspace::Point32> sizes{{7, 7}};
    panel->DoGetSnapSizes(sizes);
    EXPECT_EQ(sizes.size(), 1u);
}

TEST_F(ScriptPanelTest, DrawingFillsTheTabBackgroundUnderTheScriptAndTheChildren)
{
    Run(R"(
        V = require 'qellua.vellam.qelVellam' require 'qellua.vellam.qelSurfaceInterface'
        require 'vellam.RectF32' require 'vellam.ColorRGBA'
        qc = require 'qellua.qelcontrols'
        W.RegisterTabCreator('chart', 'Chart', function(h)
            h:bindQelOperation(TP.uiDraw, function(ctx)
                kept = ctx
                ctx:GetSurface():PaintRect({left = 10, top = 10, width = 20, height = 20}, {red = 1, green = 0, blue = 0, alpha = 1})
            end)
        end)
        W.CreateTab('chart')
    )");
    // The script paints red over pixels 10 to 29 both ways and keeps its context in kept, to be
    // tried after the draw.
    TabPanel* panel = FirstOfType("chart");
    ASSERT_NE(panel, nullptr);
    panel->UI_SetLocalRectF({0, 0, 40, 40});
    // A child in the middle of the red square, drawn last.
    const boost::intrusive_ptr<qelui::ui::UI_SubView> child(new qelui::ui::UI_SubView);
    child->UI_SetLocalRectF({15, 15, 4, 4});
    // The function draws in the child's own coordinates, so its square from 0 to 4 lands on pixels
    // 15 to 18 of the panel.
    child->UI_SetCustomDrawFunction([](qelui::ui::UI_Node*, qelui::vellam::Vellam& context) {
        context.GetSurface()->FillRect({0, 0, 4, 4}, {0, 0, 1, 1});
        return true;
    });
    panel->ChildPushBack(child);
    qelui::vellam::SupplierInterface* supplier = qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
    // Drawing into an offscreen surface of the panel's size makes the pixels readable without
    // showing a window.
    const qelui::vellam::SurfaceP surface = supplier->CreateOffscreenSurface(40, 40, false);
    qelui::vellam::Vellam context(supplier, surface.get());
    panel->UI_Draw(context);
    const qelui::vellam::ImageP drawn = surface->GetImage();
    // The pixels are reachable only through the Qt image class, so any other kind of image ends
    // the test here.
    const auto* qtImage = dynamic_cast<const qelui::qt::QtImage*>(drawn.get());
    ASSERT_NE(qtImage, nullptr);
    const QImage image = qtImage->GetQImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    // The expected colour is taken from the theme, so the test holds for whatever background the
    // theme gives.
    const qelui::vellam::ColorRGBA background = qelui::ui::GetColor(qelui::ui::kColor_TabBackground);
    const QColor corner = image.pixelColor(2, 2);
    // The stored channels are whole steps of 1/255, so an exact match cannot be asked for; 0.02
    // allows about five steps.
    EXPECT_NEAR(corner.redF(), background.red, 0.02);
    EXPECT_NEAR(corner.greenF(), background.green, 0.02);
    EXPECT_EQ(image.pixelColor(12, 12), QColor(255, 0, 0));
    // Pixel 16 lies inside both the red square and the child, so blue here proves that the child
    // is drawn after the script. Pixel 12 is red alone and pixel 2 lies outside both.
    EXPECT_EQ(image.pixelColor(16, 16), QColor(0, 0, 255));
    // The script's context ends with the call.
    EXPECT_EQ(Eval("kept:GetSurface() == nil"), "true");
}

}
