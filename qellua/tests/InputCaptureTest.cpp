// Input captures made by scripts: which bound functions hear what, in which order, how every way a capture ends
// reports its end once, and the node manager's mouse filters.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <string>

namespace qellua_tests {

namespace {

using qelui::ui::MouseAction;
using qelui::ui::UI_NodeManager;

// Drives script-made input captures by sending mouse, cursor and timer input through the node
// manager and comparing the entries that script handlers leave in a log. The fixture builds a
// window with one control and a script function, captureOnPress, that arms the control: the next
// press makes a capture, binds the chosen handlers and begins it. Tests then move, tick and
// release, and read the log, which empties as it is read. The manager is shared, so a capture left
// running would reach beyond its test.
UI_NodeManager& Manager() { return *UI_NodeManager::Get(); }

}

// State is split between C++ and script. The window and control are held here, while the globals
// log, handlers, control, ic and pressEvent live in the script. The global ic holds the capture's
// proxy, so a test can drop it by clearing that name.
class InputCaptureTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        window_ = new qelui::ui::OS_Window;
        window_->UI_SetLocalRectF({0, 0, 100, 80});
        window_->UI_Show(true);
        control_ = AddNode({10, 10, 50, 40}, "control");
        // Handlers are looked up by name when the press arrives, not when captureOnPress is
        // called, so a test may replace them before pressing. In the logged actions 0 is a press,
        // 1 a release and 2 a move. The control's own function answers false to anything but a
        // press, so it adds nothing to the log.
        Run("IC = require 'qellua.InputCapture' NM = require 'qellua.UINodeManager' require 'qelui.MouseEvent' "
            "log = {} function note(entry) log[#log + 1] = entry end "
            "handlers = {"
            "  captureBegin = function() note('begin') end,"
            "  captureEnd = function() note('end') end,"
            "  uiMouseEvent = function(e) note('mouse ' .. e.action .. ' ' .. e.position.x .. ',' .. e.position.y) end,"
            "  doCursor = function(p, m) note('cursor ' .. p.x .. ',' .. p.y .. ' ' .. m) return false end,"
            "  timerNotify = function(id) note('timer ' .. id) end}"
            // A press on the control starts a capture with the named handlers bound.
            "function captureOnPress(...) "
            "  local names = {...} "
            "  control:BindQelOperation('uiMouseEvent', function(event) "
            "    if event.action ~= 0 then return false end "
            "    pressEvent = event ic = IC.newInputCapture(control, event) "
            "    for _, name in ipairs(names) do ic:BindQelOperation(name, handlers[name]) end "
            "    NM.BeginInputCapture(ic) "
            "    return true "
            "  end) "
            "end");
    }

    void TearDown() override
    {
        // A test that failed half way may leave a capture running; it is cancelled while its
        // control, its window and the script state still exist.
        Manager().EndInputCapture(true);
        control_.reset();
        window_->UI_Show(false);
        window_.reset();
        ControlsTest::TearDown();
    }

    // A sub view of the window, as a control in the global.
    qelui::ui::UI_NodeP AddNode(const qelui::ui::RectF& frame, const char* global)
    {
        qelui::ui::UI_NodeP node(new qelui::ui::UI_SubView);
        node->UI_SetLocalRectF(frame);
        window_->ChildPushBack(node);
        // The factory leaves the wrapper on top of the script stack, and lua_setglobal takes it
        // off, so the stack ends as it began.
        qellua::ui::LuaControlWrapperFactory(node, L);
        lua_setglobal(L, global);
        return node;
    }

    // Mouse input at a point of the window, routed as the window routes it.
    void Mouse(MouseAction action, float x, float y)
    {
        qelui::ui::MouseEvent event(action, {x, y}, qelui::ui::kMouseButton_Left);
        // The window's rectangle starts at 0,0, so the same numbers serve as local and global
        // position.
        event.SetGlobalPosition({x, y});
        Manager().RouteMouseEvent(window_.get(), event);
    }

    // The final 1 is the modifier value that ends the logged entry, as in "cursor 20,15 1".
    bool Cursor(float x, float y) { return Manager().RouteCursorQuery(window_.get(), {x, y}, 1); }

    void Tick()
    {
        // The pointer is held during the call because a handler may end the capture from inside
        // it. Without a capture a tick does nothing.
        const qelui::ui::EventCaptureP capture = Manager().GetInputCapture();
        if (capture)
            capture->UI_DoTimerNotify(0);
    }

    // Reading also clears the log, so one case of a loop cannot see the entries of the case
    // before.
    std::string Log()
    {
        const std::string text = Eval("table.concat(log, '; ')");
        Run("log = {}");
        return text;
    }

    boost::intrusive_ptr<qelui::ui::OS_Window> window_;
    qelui::ui::UI_NodeP control_;
};

TEST_F(InputCaptureTest, NotificationsReachOnlyTheBoundFunctionsInOrder)
{
    struct Case {
        // Script source for the arguments of captureOnPress, pasted between its parentheses; empty
        // binds nothing.
        const char* bound;
        const char* heard;
        bool cursorHandled;
    };
    // Positions arrive relative to the control, whose corner is at 10,10: the move to 30,25 is
    // heard as 20,15 and the release at 40,30 as 30,20. The press that starts the capture is not
    // heard by it, so no entry has action 0.
    const Case cases[] = {
        {"'captureBegin', 'captureEnd', 'uiMouseEvent', 'doCursor', 'timerNotify'",
         "begin; mouse 2 20,15; cursor 20,15 1; timer 0; mouse 1 30,20; end", true},
        {"'captureEnd'", "end", false},
        {"'uiMouseEvent', 'doCursor'", "mouse 2 20,15; cursor 20,15 1; mouse 1 30,20", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        Run(std::string("captureOnPress(") + c.bound + ")");
        Mouse(qelui::ui::kMouseAction_Down, 20, 20);
        EXPECT_TRUE(Manager().HasInputCapture());
        Mouse(qelui::ui::kMouseAction_Move, 30, 25);
        EXPECT_EQ(Cursor(30, 25), c.cursorHandled) << "a bound doCursor handles the cursor whatever it returns";
        Tick();
        Mouse(qelui::ui::kMouseAction_Up, 40, 30);
        EXPECT_EQ(Eval("NM.HasInputCapture()"), "false");
        // The release has ended the capture, so this move must leave no entry.
        Mouse(qelui::ui::kMouseAction_Move, 45, 30);
        EXPECT_EQ(Log(), c.heard);
    }
}

TEST_F(InputCaptureTest, RebindingInsideANotificationFreesTheFirstFunction)
{
    // The table seen has weak values, so it can tell whether the first function still exists
    // without keeping it alive.
    Run("captureOnPress() seen = setmetatable({}, {__mode = 'v'}) "
        "local second = function(e) note('second ' .. e.action) end "
        "first = function(e) note('first ' .. e.action) ic:BindQelOperation('uiMouseEvent', second) end seen[1] = first");
    Mouse(qelui::ui::kMouseAction_Down, 20, 20);
    // Clearing the global leaves the binding as the one thing that holds the function.
    Run("ic:BindQelOperation('uiMouseEvent', first) first = nil");
    // This move runs the first function, which replaces itself while it is running; the next move
    // must already reach the second.
    Mouse(qelui::ui::kMouseAction_Move, 30, 25);
    Mouse(qelui::ui::kMouseAction_Move, 31, 25);
    Run("collectgarbage()");
    // Nil means that rebinding gave up its reference. Had it been kept, the function would survive
    // the collection.
    EXPECT_EQ(Eval("seen[1]"), "nil");
    Mouse(qelui::ui::kMouseAction_Up, 32, 25);
    EXPECT_EQ(Log(), "first 2; second 2; second 1");
}

TEST_F(InputCaptureTest, EndInputCaptureCancelsOnlyWithItsFlag)
{
    const std::pair<const char*, bool> cases[] = {{"NM.EndInputCapture()", false},
                                                  {"NM.EndInputCapture(false)", false},
                                                  {"NM.EndInputCapture(true)", true}};
    for (const auto& [call, cancelled] : cases) {
        SCOPED_TRACE(call);
        Run("captureOnPress('captureEnd')");
        Mouse(qelui::ui::kMouseAction_Down, 20, 20);
        // Held so that the cancelled flag can still be read after the manager has let go of the
        // capture.
        const qelui::ui::EventCaptureP capture = Manager().GetInputCapture();
        ASSERT_TRUE(capture);
        Run(call);
        // The second call finds no capture and must not add another "end" to the log.
        Run(call);
        EXPECT_EQ(capture->HasBeenCancelled(), cancelled);
        EXPECT_EQ(Log(), "end");
    }
}

TEST_F(InputCaptureTest, EveryWayACaptureEndsReportsItsEndOnce)
{
    struct Case {
        const char* name;
        const char* whenBegun;  // run inside captureBegin
        const char* onMouse;    // run inside uiMouseEvent
        const char* afterPress;
        bool removeControl;
    };
    // Captures end from outside, from inside their own handlers, by losing their proxy, by being
    // replaced and by losing their control. The capture that replaces another has no functions
    // bound, so any later entry would come from the first one.
    const Case cases[] = {
        {"released", "", "", "", false},
        {"ended while beginning", "NM.EndInputCapture()", "", "", false},
        {"ended inside a mouse event", "", "NM.EndInputCapture()", "", false},
        {"proxy dropped inside a mouse event", "", "ic = nil collectgarbage()", "", false},
        {"proxy dropped while running", "", "", "ic = nil collectgarbage()", false},
        {"another capture begun", "", "", "NM.BeginInputCapture(IC.newInputCapture(control, pressEvent))", false},
        {"its control left the window", "", "", "", true},
    };
    // Gives the number of "end" entries and whether the last of them closes the log. For begin,
    // mouse 2, end it gives "1 last"; a timer entry after the end would make it "1 not last".
    Run("function ends() "
        "  local count, last = 0, 0 "
        "  for i, entry in ipairs(log) do if entry == 'end' then count, last = count + 1, i end end "
        "  return count .. (last == #log and ' last' or ' not last') "
        "end");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's script is pasted after the note, so the entry is logged before the capture is
        // ended from within. The timer handler is bound so that a tick after the end would show.
        Run(std::string("handlers.captureBegin = function() note('begin') ") + c.whenBegun + " end "
            "handlers.uiMouseEvent = function(e) note('mouse ' .. e.action) " + c.onMouse + " end "
            "captureOnPress('captureBegin', 'captureEnd', 'uiMouseEvent', 'timerNotify')");
        Mouse(qelui::ui::kMouseAction_Down, 20, 20);
        Run(c.afterPress);
        if (c.removeControl) {
            // Removing the control does not end the capture by itself here; the next tick does.
            // The fixture's pointer keeps the control alive meanwhile.
            window_->ChildRemove(control_.get());
            Tick();
            EXPECT_FALSE(Manager().HasInputCapture()) << "the tick finds the control gone";
        }
        // The same input follows in each case, with ticks in between, so a capture that has
        // already ended gets several chances to report again.
        Tick();
        Mouse(qelui::ui::kMouseAction_Move, 30, 25);
        Tick();
        Mouse(qelui::ui::kMouseAction_Up, 40, 30);
        Tick();
        EXPECT_FALSE(Manager().HasInputCapture());
        EXPECT_EQ(Eval("ends()"), "1 last") << Eval("table.concat(log, '; ')");
        // Called only to empty the log for the next case.
        Log();
        // Put back so that the control is in the window again for whatever case follows.
        if (c.removeControl)
            window_->ChildPushBack(control_);
    }
}

TEST_F(InputCaptureTest, FilterNodesSeeMouseEventsFirst)
{
    // The filter lies away from the point 20,20 used below, so it can hear the press only as a
    // filter, not as the node under the mouse.
    AddNode({70, 10, 20, 20}, "filter");
    // The filter's function returns nothing, and the event still goes on to the control. The
    // filter is added twice, yet the log must show it once for the press.
    Run("filter:BindQelOperation('uiPreMouseEvent', function(node, e) note('filter ' .. e.action) end) "
        "control:BindQelOperation('uiMouseEvent', function(e) note('control ' .. e.action) return true end) "
        "NM.AddMouseEventFilterNode(filter) NM.AddMouseEventFilterNode(filter)");
    Mouse(qelui::ui::kMouseAction_Down, 20, 20);
    // The second removal finds nothing left to remove; the release below reaches the control
    // alone.
    Run("NM.RemoveMouseEventFilterNode(filter) NM.RemoveMouseEventFilterNode(filter)");
    Mouse(qelui::ui::kMouseAction_Up, 20, 20);
    EXPECT_EQ(Log(), "filter 0; control 0; control 1");
}

TEST_F(InputCaptureTest, ProxiesAndTheirModule)
{
    // Each constant equals its own name, so scripts may bind with the constant or with the plain
    // string.
    EXPECT_EQ(Eval("IC.captureBegin .. IC.captureEnd .. IC.uiMouseEvent .. IC.doCursor .. IC.timerNotify"),
              "captureBegincaptureEnduiMouseEventdoCursortimerNotify");
    // Without an event the call returns no value at all, which the count tells apart from a
    // returned nil.
    EXPECT_EQ(Eval("select('#', IC.newInputCapture(control, nil))"), "0");
    Run("captureOnPress()");
    Mouse(qelui::ui::kMouseAction_Down, 20, 20);
    Mouse(qelui::ui::kMouseAction_Up, 20, 20);
    // The first 13 characters are the class name and its bracket; what follows is left out of the
    // comparison.
    EXPECT_EQ(Eval("tostring(ic):sub(1, 13)"), "InputCapture(");
    // A released proxy binds and begins nothing.
    Run("local gc = getmetatable(ic).__gc gc(ic) gc(ic) ic:BindQelOperation('captureBegin', handlers.captureBegin) "
        "NM.BeginInputCapture(ic)");
    EXPECT_EQ(Eval("NM.HasInputCapture()"), "false");
    // The handler bound after the release would have logged "begin" had the capture started.
    EXPECT_EQ(Log(), "");
    // A control's wrapper is an object of another class, and the error names the class that was
    // expected.
    EXPECT_NE(Error("NM.BeginInputCapture(control)").find("qellua.InputCapture expected"), std::string::npos);
}

}
