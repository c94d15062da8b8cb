// The workspace and tab panel modules: argument counts, re-registration, static positions, handles by id and direct
// ones after their panel has gone, snap sizes, timers, and every function without a workspace.
#include "qellua/tests/WorkspaceFixture.h"

#include "toolkit/qelworkspace/workspace/LayoutNode.h"

#include <QTest>

#include <vector>

namespace qellua_tests {

namespace {

using qelworkspace::workspace::TabPanel;

class WorkspaceModuleTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // The shared creator "attach" records the type of each panel it is given, so a test can
        // see which creator ran.
        Run("calls = {} function attach(h) calls[#calls + 1] = h:GetTabType() end");
    }
};

}

TEST_F(WorkspaceModuleTest, CreatorsNeedExactlyThreeArgumentsAndTheLastRegistrationWins)
{
    // Two or four arguments register nothing and raise no error either, so only the missing
    // creators show it.
    Run("W.RegisterTabCreator('two', attach) W.RegisterTabCreator('four', 'Four', attach, 1)");
    EXPECT_EQ(Space()->FindCreator("two"), nullptr);
    EXPECT_EQ(Space()->FindCreator("four"), nullptr);
    // The later registration replaces both the callback and the name: "attach" would have recorded
    // "t", but only "second" appears.
    Run("W.RegisterTabCreator('t', 'First', attach) "
        "W.RegisterTabCreator('t', 'Second', function(h) calls[#calls + 1] = 'second' end) W.CreateTab('t')");
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "second");
    EXPECT_EQ(FirstOfType("t")->GetName(), u"Second");
    // Three arguments pass the count, and only then does a callback that is no function raise an
    // error.
    EXPECT_NE(Error("W.RegisterTabCreator('t', 'x', 5)"), "");
}

TEST_F(WorkspaceModuleTest, TabIsShownAnswersTwoBooleans)
{
    Run("W.RegisterTabCreator('a', 'A', attach) W.RegisterTabCreator('b', 'B', attach)");
    EXPECT_EQ(Eval("select('#', W.TabIsShown('a'))"), "2");
    // A call inside tostring hands over both results but tostring uses the first, so the second
    // one has to be picked out with select.
    EXPECT_EQ(Eval("table.concat({tostring(W.TabIsShown('a')), tostring(select(2, W.TabIsShown('a')))}, ' ')"),
              "false false");
    Run("W.CreateTab('a') W.CreateTab('b')");
    Run("sa, fa = W.TabIsShown('a') sb, fb = W.TabIsShown('b')");
    // Both tabs are shown, but the second answer must be true for exactly one of them, whichever
    // it is.
    EXPECT_EQ(Eval("tostring(sa) .. tostring(sb) .. tostring(fa ~= fb)"), "truetruetrue");
    // One argument passes false; a shown tab closes.
    Run("W.ToggleTabState('b')");
    EXPECT_EQ(Eval("W.TabIsShown('b')"), "false");
    // A surplus argument gives no result at all rather than false.
    EXPECT_EQ(Eval("select('#', W.TabIsShown('b', 'extra'))"), "0");
}

TEST_F(WorkspaceModuleTest, StaticPositionsOneToFourAreTheEdges)
{
    Run("W.RegisterWorkspaceBorderElementCreator('edge', 'Edge', attach)");
    // Scripts count the edges from 1 to 4 and the window from 0 to 3, hence position - 1 on the
    // native side. Each element is removed before the next round, which leaves all edges free for
    // the check after the loop.
    for (int position = 1; position <= 4; ++position) {
        SCOPED_TRACE(position);
        const std::string p = std::to_string(position);
        Run("W.SetStaticElement('edge', " + p + ")");
        EXPECT_TRUE(Space()->GetMainTopLevelWindow()->HasStaticElement(position - 1));
        EXPECT_EQ(Eval("W.HasStaticElement(" + p + ")"), "true");
        EXPECT_EQ(Eval("W.GetStaticElement(" + p + "):GetTabType()"), "edge");
        Run("W.RemoveStaticElement(" + p + ")");
        EXPECT_EQ(Eval("W.HasStaticElement(" + p + ")"), "false");
    }
    // The values next to the valid range are ignored without an error; taken over unchecked, 0
    // would become the native position -1.
    Run("W.SetStaticElement('edge', 5) W.SetStaticElement('edge', 0)");
    for (int type = 0; type < 4; ++type)
        EXPECT_FALSE(Space()->GetMainTopLevelWindow()->HasStaticElement(type));
    // Outside the range there is no result, so a script can tell a wrong position from an empty
    // edge, which answers false.
    EXPECT_EQ(Eval("select('#', W.HasStaticElement(5))"), "0");
    EXPECT_EQ(Eval("select('#', W.GetStaticElement(5))"), "0");
}

TEST_F(WorkspaceModuleTest, MainWindowFunctions)
{
    // The decimal escapes are the two UTF-8 bytes of U+00E9, 195 and 169. The backslashes are
    // doubled so that Lua reads them and not the C++ compiler.
    Run("W.SetMainTLWTitle('Prof\\195\\169') W.SetMainTLWRepresentedFile('/tmp/a.kvl')");
    EXPECT_EQ(Space()->GetMainTopLevelWindow()->UI_GetTitle(), u"Prof\u00e9");
    EXPECT_EQ(Space()->GetMainTopLevelWindow()->UI_GetRepresentedFilename(), u"/tmp/a.kvl");
    EXPECT_EQ(Eval("W.IsFullScreenMode()"), "false");
    Run("W.ToggleFullScreenMode()");
    EXPECT_EQ(Eval("W.IsFullScreenMode()"), "true");
    // Read while full screen is on, and still the 800 by 600 the fixture gave the client area.
    Run("b = W.GetMainTLWBounds()");
    EXPECT_EQ(Eval("b.width .. 'x' .. b.height"), "800x600");
    EXPECT_EQ(Eval("W.GetMainTLW() ~= nil and W.GetSupplierFromMainTLW() ~= nil"), "true");
}

TEST_F(WorkspaceModuleTest, EveryFunctionDoesNothingWithoutAWorkspace)
{
    // This ends only the script side; the application's own workspace lives on and is inspected at
    // the end of the test. The fixture calls the same function again in TearDown, so it has to
    // bear a second call.
    qellua::workspace::TerminateWorkspace();
    const char* const calls[] = {
        "W.RegisterTabCreator('t', 'T', attach)", "W.CreateTab('t')", "W.ToggleTabState('t')",
        "W.CloseTabByTabId(1)", "W.ToggleToolbarTabState('t')", "W.TabIsShown('t')", "W.FindTabByID(1)",
        "W.FindFirstTabByType('t')", "W.GetSupplierFromMainTLW()", "W.HasStaticElement(1)",
        "W.SetStaticElement('t', 1)", "W.RemoveStaticElement(1)", "W.GetStaticElement(1)", "W.GetMainTLWBounds()",
        "W.GetMainTLW()", "W.SetMainTLWTitle('x')", "W.SetMainTLWRepresentedFile('x')", "W.GetFocusedTabPanel()",
        "W.SetFocusedTabPanel(1)", "W.GetLastTouchedTabPanel()", "W.ReLayoutTopLevelWindows()",
        "W.ToggleFullScreenMode()", "W.IsFullScreenMode()",
    };
    // select counts the results, so a function that answered nil or false would give 1 and fail.
    for (const char* call : calls)
        EXPECT_EQ(Eval(std::string("select('#', ") + call + ")"), "0") << call;
    // Had a call in the list still reached the application's workspace, it would have left this
    // creator or the full screen mode behind.
    EXPECT_EQ(Space()->FindCreator("t"), nullptr);
    EXPECT_FALSE(Space()->GetMainTopLevelWindow()->IsFullScreenMode());
}

TEST_F(WorkspaceModuleTest, HandlesByIdFollowThePanelAndDirectOnesEndWithIt)
{
    // Gathers three kinds of handle: "byId" looked up by number, "dead" given to the tabDestroyed
    // callback, and "direct" to a static element. The callback also asks for the type while the
    // panel is ending, which must still work at that moment.
    Run(R"(
        W.RegisterTabCreator('t', 'T', function(h)
            h:bindQelOperation(TP.tabDestroyed, function(d) during = d:GetTabType() dead = d end)
        end)
        W.RegisterTabCreator('other', 'Other', attach)
        W.RegisterWorkspaceBorderElementCreator('edge', 'Edge', attach)
        W.CreateTab('t') W.CreateTab('other') W.SetStaticElement('edge', 2)
        h = W.FindFirstTabByType('t') id = h:GetID() byId = W.FindTabByID(id)
        direct = W.GetStaticElement(2)
    )");
    TabPanel* panel = FirstOfType("t");
    TabPanel* other = FirstOfType("other");
    // Both pointers are used in the next step, so the test has to stop here if one is null.
    ASSERT_TRUE(panel && other);
    // Moved into the other panel's frame, it is found all the same.
    ASSERT_TRUE(qelworkspace::workspace::WorkspaceUtils::MoveTab(Space(), panel, other->GetFrame(), 0));
    EXPECT_EQ(Eval("byId:GetTabType() .. h:GetName()"), "tT");
    EXPECT_EQ(Eval("tostring(byId):find('0x') ~= nil"), "true");

    Run("W.CloseTabByTabId(id)");
    // Closing lets the panel go, but its deletion waits in the event queue. Without delivering
    // those events the handles could still find it.
    ReleaseDiscarded();
    EXPECT_EQ(Eval("during"), "t");
    const char* const dead[] = {"byId", "dead"};
    for (const char* handle : dead) {
        SCOPED_TRACE(handle);
        const std::string h = handle;
        // The number outlives the panel, while every other method in the list below gives no
        // result.
        EXPECT_EQ(Eval(h + ":GetID() == id"), "true");
        for (const char* method : {"GetTabType()", "GetName()", "UI_GetLocalRectF()", "installTimer(1, print)"})
            EXPECT_EQ(Eval("select('#', " + h + ":" + method + ")"), "0") << method;
        // The "or" gives false only if both calls do, so one check covers the question and the
        // attempt to bind.
        EXPECT_EQ(Eval(h + ":canBindQelOperations() or " + h + ":bindQelOperation(TP.uiDraw, print)"), "false");
        EXPECT_EQ(Eval("tostring(" + h + ")"), "qelTabPanel((nil))");
    }
    Run("W.RemoveStaticElement(2)");
    ReleaseDiscarded();
    EXPECT_EQ(Eval("select('#', direct:GetTabType())"), "0");
    // Unlike the type, this question still gets an answer from a direct handle after its panel is
    // gone.
    EXPECT_EQ(Eval("direct:IsInActiveSpace()"), "true");
}

TEST_F(WorkspaceModuleTest, BindingNamesAreExact)
{
    Run("W.RegisterTabCreator('t', 'T', function(h) kept = h end) W.CreateTab('t')");
    // The module has no constant of the third name, so its lookup gives nil and the text ends in
    // "nil".
    EXPECT_EQ(Eval("TP.uiDraw .. TP.doLoadStateData .. tostring(TP.uiPreMouseEvent)"), "uiDrawdoLoadStateDatanil");
    EXPECT_EQ(Eval("kept:bindQelOperation('uiPreMouseEvent', print)"), "false");
    // An unknown name answers false before the callback is looked at, so the 5 raises no error
    // here. With a known name the same 5 does raise one, as checked below.
    EXPECT_EQ(Eval("kept:bindQelOperation('UIDRAW', 5)"), "false");
    EXPECT_EQ(Eval("kept:bindQelOperation('uiDraw', function() end)"), "true");
    EXPECT_NE(Error("kept:bindQelOperation('uiDraw', 5)"), "");
    // The node binder takes its own names only.
    EXPECT_EQ(Eval("kept:bindQelOpToUINode('cmdHandler', print)"), "false");
    EXPECT_EQ(Eval("kept:bindQelOpToUINode('uiKeyboardEvent', print)"), "true");
}

TEST_F(WorkspaceModuleTest, SnapSizesRoundHalvesUpAndToolBarsNeverReportThem)
{
    Run("W.RegisterTabCreator('t', 'T', function(h) tab = h end) W.RegisterToolbarCreator('b', 'B', function(h) "
        "bar = h end) W.CreateTab('t') W.CreateTab('b')");
    // Both panels get the same three points, so any difference in what they report comes from
    // their kind.
    Run("for _, v in ipairs({{0.4, 0.5}, {2.5, -2.5}, {-2.6, 1e12}}) do local p = {x = v[1], y = v[2]} "
        "tab:addSnapSize(p) bar:addSnapSize(p) end");
    std::vector<qelworkspace::workspace::Point32> sizes;
    FirstOfType("t")->DoGetSnapSizes(sizes);
    // Halves go up, not away from zero: 0.5 becomes 1, 2.5 becomes 3 and -2.5 becomes -2. Others
    // go to the nearest whole number, 0.4 to 0 and -2.6 to -3. 1e12 does not fit and stops at the
    // largest 32-bit value instead of wrapping.
    const std::vector<qelworkspace::workspace::Point32> expected{{0, 1}, {3, -2}, {-3, INT32_MAX}};
    EXPECT_EQ(sizes, expected);
    std::vector<qelworkspace::workspace::Point32> barSizes;
    FirstOfType("b")->DoGetSnapSizes(barSizes);
    // Three sizes were added, but the tool bar reports a single one, and not the first of those
    // added.
    ASSERT_EQ(barSizes.size(), 1u);
    EXPECT_NE(barSizes[0], (qelworkspace::workspace::Point32{0, 1}));
    Run("tab:clearSnapSizes()");
    // Emptied first, so that whatever is in it afterwards came from the second query.
    sizes.clear();
    FirstOfType("t")->DoGetSnapSizes(sizes);
    EXPECT_TRUE(sizes.empty());
}

TEST_F(WorkspaceModuleTest, TimersRepeatUntilTheirOwnCallRemovesThem)
{
    // The first callback reads the global "timer", which is set by the time it runs, and removes
    // its own timer during the third call. The second timer has the same interval and serves as a
    // clock.
    Run(R"(
        W.RegisterTabCreator('t', 'T', function(h) tab = h end) W.CreateTab('t')
        ticks, other = 0, 0
        timer = tab:installTimer(0.03, function() ticks = ticks + 1 if ticks == 3 then tab:removeTimer(timer) end end)
        second = tab:installTimer(0.03, function() other = other + 1 end)
    )");
    EXPECT_EQ(Eval("type(timer) == 'number' and timer ~= second"), "true");
    // Waits with the event loop running, as timers need it. Once the second timer has passed three
    // calls, the first would have had time for a fourth, so finding exactly 3 means its removal
    // worked.
    QTRY_VERIFY_WITH_TIMEOUT(std::stoi(Eval("other")) > 3, 10000);
    EXPECT_EQ(Eval("ticks"), "3");
    // The timers die with their panel.
    Run("W.CloseTabByTabId(tab:GetID())");
    ReleaseDiscarded();
    // Set back only after the panel has gone, so any later tick would show as a count above 0.
    Run("other = 0");
    QTest::qWait(100);
    EXPECT_EQ(Eval("other"), "0");
}

TEST_F(WorkspaceModuleTest, IntervalsBelowZeroOrNoNumberRaiseTheArgumentErrorAndInstallNoTimer)
{
    // Not a number needs its own case because it is not below zero in a comparison. The function
    // is called through pcall and not with a colon, so self counts as argument 1 and the interval
    // as argument 2.
    Run(R"(
        W.RegisterTabCreator('t', 'T', function(h) tab = h end) W.CreateTab('t')
        fired, zero, answers = 0, 0, {}
        for _, interval in ipairs({-1, -math.huge, 0 / 0}) do
            local ok, message = pcall(tab.installTimer, tab, interval, function() fired = fired + 1 end)
            answers[#answers + 1] = tostring(ok) .. ' ' .. tostring(tostring(message):match('bad argument #2'))
        end
        tab:installTimer(0, function() zero = zero + 1 end)
    )");
    EXPECT_EQ(Eval("table.concat(answers, ', ')"), "false bad argument #2, false bad argument #2, false bad argument #2");
    // An interval of 0 is allowed and repeats. Waiting for its calls also gives any timer wrongly
    // installed above the time to fire before "fired" is checked.
    QTRY_VERIFY_WITH_TIMEOUT(std::stoi(Eval("zero")) > 3, 10000);
    EXPECT_EQ(Eval("fired"), "0");
}

}
