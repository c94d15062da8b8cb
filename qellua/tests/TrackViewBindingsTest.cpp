// Script-backed overlays and trackers seen from the framework's side: track view proxies handed to the overlay's
// object, trackers handed over, drag-drop loans and the repaint of the enclosing tab panel.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ui/DragDropInterfaceProxy.h"
#include "qellua/ui/LuaBackedOverlay.h"
#include "qellua/ui/LuaBackedTracker.h"
#include "qellua/ui/OverlayModule.h"
#include "qellua/ui/ReceiveDataProxy.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TrackViewProxy.h"
#include "qellua/ui/TrackerModule.h"

#include "toolkit/kirn/trackview/QELPlatformView.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <QTest>
#include <QWidget>

namespace qellua_tests {

namespace {

using kirn::trackview::Overlay;
using kirn::trackview::TrackerDragAndDropInterface;
using qellua::trackview::LuaBackedOverlay;
using qelcore::geom::PointF;
using qelcore::geom::RectF;

// Registers the track view, tracker and overlay bindings and prepares two script globals. The
// table object, on which the overlay is built, records each view it is told of, and seen shows
// which proxies are still alive.
class TrackViewBindingsTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        qellua::trackview::TrackView::InitLua(L);
        qellua::trackview::Tracker::InitLua(L);
        LuaBackedOverlay::InitLua(L);
        // No view is recorded as 'none', because storing nil would not lengthen the list. The keys
        // of seen are weak, so a proxy's entry disappears on collection once nothing else holds
        // the proxy.
        Run("require 'vellam.PointF32' require 'vellam.RectF32'\n"
            "object = {views = {}}\n"
            "function object:setTrackView(view) self.views[#self.views + 1] = view or 'none' end\n"
            "seen = setmetatable({}, {__mode = 'k'})");
    }
    void TearDown() override
    {
        // The overlay calls its script object as it is destroyed, so it must go before the state
        // closes.
        overlay_.reset();
        BindingsTest::TearDown();
    }

    // An overlay of the global "object".
    LuaBackedOverlay& MakeOverlay()
    {
        // The object is pushed so that ReferenceTop can turn the top of the stack into the
        // reference the overlay is given.
        lua_getglobal(L, "object");
        overlay_ = std::make_unique<LuaBackedOverlay>(L, qellua::ui::ReferenceTop(L), Overlay::Overlay_Floating,
                                                      Overlay::Overlay_Enabled);
        return *overlay_;
    }
    // Runs a full collection, after which the weak table shows what is really still held.
    void Collect() { lua_gc(L, LUA_GCCOLLECT, 0); }

    std::unique_ptr<LuaBackedOverlay> overlay_;
};

TEST_F(TrackViewBindingsTest, AReplacedOrDestroyedTrackViewsProxyIsDeadAndLetGo)
{
    // The left edges 1 and 5 tell the two views apart when they are read through a proxy.
    kirn::trackview::TrackView first(nullptr, RectF(1, 2, 3, 4));
    kirn::trackview::TrackView second(nullptr, RectF(5, 6, 7, 8));
    LuaBackedOverlay& overlay = MakeOverlay();
    overlay.SetTrackView(&first);
    Run("first = object.views[1] seen[first] = true");
    EXPECT_EQ(Eval("first:DataArea().left"), "1");

    overlay.SetTrackView(&second);
    // A dead proxy answers with no values instead of raising an error, so the script may go on
    // using it by mistake without harm to the native side.
    EXPECT_EQ(Eval("select('#', first:DataArea())"), "0");
    EXPECT_EQ(Eval("object.views[2]:DataArea().left"), "5");
    overlay.SetTrackView(nullptr);
    EXPECT_EQ(Eval("object.views[3]"), "none");
    EXPECT_EQ(Eval("object.views[2]:DataArea().left"), "5") << "telling of no view keeps the proxy";

    // The globals and the list let go of the first proxy, so just a reference kept by the overlay
    // could still hold it.
    Run("second = object.views[2] seen[second] = true first = nil object.views = {}");
    Collect();
    EXPECT_EQ(Eval("next(seen) == second"), "true") << "the first proxy's reference was released";

    // Destroying the overlay tells the object of no view once more, which lands at index 1 of the
    // emptied list, and cuts off the second proxy.
    overlay_.reset();
    EXPECT_EQ(Eval("object.views[1]"), "none");
    EXPECT_EQ(Eval("select('#', second:DataArea())"), "0");
    Run("second = nil object.views = {}");
    Collect();
    EXPECT_EQ(Eval("next(seen)"), "nil");
}

TEST_F(TrackViewBindingsTest, ATrackerIsHandedOverOnceAndItsProxyDiesWithIt)
{
    kirn::trackview::TrackView view(nullptr);
    qellua::trackview::PushTrackViewProxy(L, &view);
    lua_setglobal(L, "view");
    qellua::trackview::PushOverlayProxy(L, &MakeOverlay());
    lua_setglobal(L, "overlay");
    // The bound function returns the same tracker on every call, which lets the test ask for it a
    // second time.
    Run("tracker = Tracker.NewTracker(view)\n"
        "Tracker.NewTracker(view)\n"  // never handed over: it goes with its proxy
        "overlay:BindQelOperation('DoAcquireTracker', function() return tracker end)");
    // The caller now owns the tracker; the script keeps a proxy that no longer has it to give.
    std::unique_ptr<kirn::trackview::Tracker> taken = overlay_->DoAcquireTracker(PointF(1, 2), false, nullptr);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(overlay_->DoAcquireTracker(PointF(1, 2), false, nullptr), nullptr) << "the framework has it already";

    // Bound after the handover, so this also shows that the proxy still reaches a tracker the
    // framework owns.
    Run("log = {}\n"
        "tracker:BindQelOperation('BeginTracking', function(flags, p) log[#log + 1] = flags .. ' ' .. p.x end)");
    taken->BeginTracking(4, PointF(7, 8));
    EXPECT_EQ(Eval("log[1]"), "4 7");
    Collect();  // the proxy is still the script's: the tracker stays
    // Destroying the tracker must clear the pointer in its proxy, which the script still holds in
    // the global tracker.
    taken.reset();
    lua_getglobal(L, "tracker");
    EXPECT_EQ(static_cast<qellua::trackview::TrackerProxy*>(lua_touserdata(L, -1))->tracker, nullptr);
    lua_pop(L, 1);
    // Binding to a dead proxy must pass without an error.
    Run("tracker:BindQelOperation('BeginTracking', function() end)");
    EXPECT_EQ(overlay_->DoAcquireTracker(PointF(1, 2), false, nullptr), nullptr) << "a dead proxy gives none";
}

TEST_F(TrackViewBindingsTest, TheDragDropInterfaceAndItsDataAreLentForTheCallOnly)
{
    kirn::trackview::TrackView view(nullptr);
    qellua::trackview::PushOverlayProxy(L, &MakeOverlay());
    lua_setglobal(L, "overlay");
    // The function stores the interface and its data in globals on purpose, so that they can be
    // tried after the call has ended. It returns nothing, so no tracker is acquired.
    Run("module = require 'qellua.TrackerDragDropInterface'\n"
        "overlay:BindQelOperation('DoAcquireTracker', function(p, dragging, dragDrop)\n"
        "  kept, data = dragDrop, dragDrop:GetReceiveData()\n"
        "  during, flag = tostring(data), dragging\n"
        "  dragDrop:SetDropEffect(1)\n"
        "end)");
    EXPECT_EQ(Eval("module == TrackerDragDropInterface"), "true");
    const qelui::datatransfer::OSReceiveData data(qelui::datatransfer::DataMap{{"text/plain", {'a'}}});
    TrackerDragAndDropInterface dragDrop(qelui::datatransfer::kDropEffect_Copy | qelui::datatransfer::kDropEffect_Move);
    dragDrop.SetReceiveData(&data);
    EXPECT_EQ(overlay_->DoAcquireTracker(PointF(1, 2), true, &dragDrop), nullptr);
    EXPECT_EQ(dragDrop.GetDropEffect(), qelui::datatransfer::kDropEffect_Copy);
    EXPECT_EQ(Eval("flag"), "true");

    lua_getglobal(L, "data");
    // The script's proxy object still exists, but its pointer was cleared when the call returned.
    EXPECT_EQ(qellua::datatransfer::CheckReceiveDataProxy(L, -1)->data, nullptr);
    lua_pop(L, 1);
    // The text form taken during the call differs from the one given now, so a script can see that
    // the loan is over.
    EXPECT_NE(Eval("during"), Eval("tostring(data)"));
    // The late drop effect is ignored, and the copy effect set during the call stays.
    Run("kept:SetDropEffect(4) assert(kept:GetReceiveData() == nil)");
    EXPECT_EQ(dragDrop.GetDropEffect(), qelui::datatransfer::kDropEffect_Copy);
    // Collecting proxies whose loan is over must not touch the interface or the data.
    Run("kept, data = nil, nil");
    Collect();
}

TEST_F(TrackViewBindingsTest, UpdateNowWithTrueAlsoUpdatesTheEnclosingTabPanel)
{
    boost::intrusive_ptr<qelui::ui::OS_Window> window(new qelui::ui::OS_Window);
    window->UI_SetLocalRectF(RectF(0, 0, 120, 80));
    boost::intrusive_ptr<qelworkspace::workspace::TabPanel> panel(
        new qelworkspace::workspace::TabPanel(nullptr, nullptr, "test", u"test"));
    panel->UI_SetLocalRectF(RectF(0, 0, 120, 80));
    panel->UI_Show(true);
    boost::intrusive_ptr<kirn::trackview::QELPlatformView> platform(new kirn::trackview::QELPlatformView);
    platform->UI_SetLocalRectF(RectF(10, 10, 50, 40));
    panel->ChildPushBack(platform);
    window->ChildPushBack(panel);
    window->UI_Show(true);
    // An unexposed window is not painted, and the draw counts below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(static_cast<QWidget*>(window->GetPlatformWindow())));
    int panelDraws = 0;
    // Counts the panel's own draws, which is how an update of the enclosing panel is noticed.
    panel->UI_SetCustomDrawFunction([&](qelui::ui::UI_Node*, qelui::vellam::Vellam&) {
        ++panelDraws;
        return false;
    });
    qellua::trackview::PushTrackViewProxy(L, &platform->GetTrackView());
    lua_setglobal(L, "view");

    struct Case {
        const char* call;
        bool panelUpdated;
    };
    // The panel is updated for a single argument true. A further argument after it turns that off,
    // as the third row shows.
    const Case cases[] = {
        {"view:UpdateNow()", false},
        {"view:UpdateNow(false)", false},
        {"view:UpdateNow(true, 1)", false},
        {"view:UpdateNow(true)", true},
    };
    for (const Case& c : cases) {
        // Reset for every call, so draws from the set-up or from an earlier row are not counted.
        panelDraws = 0;
        Run(c.call);
        EXPECT_EQ(panelDraws > 0, c.panelUpdated) << c.call;
    }
    // InvalidateNow leaves a paint owed, and UpdateNow without an argument settles it.
    Run("view:InvalidateNow()");
    EXPECT_TRUE(platform->OwesPaint());
    Run("view:UpdateNow()");
    EXPECT_FALSE(platform->OwesPaint());
    window->UI_Close();
}

// The check has three outcomes: a live proxy gives its overlay, a dead proxy or a value that is no
// userdata gives null without an error, and foreign userdata raises an error that names the
// expected type.
TEST_F(TrackViewBindingsTest, TheOverlayProxyCheckTakesOnlyOverlayProxies)
{
    qellua::trackview::PushOverlayProxy(L, &MakeOverlay());
    lua_setglobal(L, "overlay");
    LuaBackedOverlay* found = nullptr;
    EXPECT_EQ(CallWith("overlay", [&](lua_State* S) { found = qellua::trackview::CheckOverlayProxy(S, 1); }), "");
    EXPECT_EQ(found, overlay_.get());
    EXPECT_EQ(CallWith("42", [&](lua_State* S) { found = qellua::trackview::CheckOverlayProxy(S, 1); }), "");
    EXPECT_EQ(found, nullptr);
    // newproxy is a Lua 5.1 function that makes a bare userdata, here one that is no overlay
    // proxy.
    EXPECT_NE(CallWith("newproxy()",
                       [&](lua_State* S) { qellua::trackview::CheckOverlayProxy(S, 1); }).find("qellua.Overlay"),
              std::string::npos);
    // The global overlay still holds the proxy, so the next check meets one whose overlay is gone.
    overlay_.reset();
    EXPECT_EQ(CallWith("overlay", [&](lua_State* S) { found = qellua::trackview::CheckOverlayProxy(S, 1); }), "");
    EXPECT_EQ(found, nullptr) << "the proxy died with its overlay";
}

}

}
