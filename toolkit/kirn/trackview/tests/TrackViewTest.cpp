// The track view: its mapping, its layers' drawing, and presses and drags turned into tracker steps.
#include "toolkit/kirn/trackview/QELPlatformView.h"
#include "toolkit/kirn/trackview/Tracker.h"
#include "toolkit/kirn/trackview/TrackerCapture.h"

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace {

using namespace kirn::trackview;
using qelcore::geom::PointF;
using qelcore::geom::RectF;
using qelui::ui::OS_Window;
using Log = std::vector<std::string>;

// Drives a real window with synthetic mouse events, paints and drops, and checks one shared log of
// strings. Recording overlays log each draw and each request for a tracker, and the recording
// trackers they give log their steps and their deletion, so a single comparison covers order,
// points, modifiers and lifetime. The fixture places the view at 10,10 in its window, which is why
// logged points are 10 less on both axes than the points sent in. At cuts coordinates to whole
// numbers for these strings.
std::string At(const PointF& point)
{
    return std::to_string(static_cast<int>(point.x)) + "," + std::to_string(static_cast<int>(point.y));
}

class RecordingTracker : public Tracker {
public:
    RecordingTracker(TrackView& view, Log& log) : Tracker(view, true, true), log_(log) {}
    // Logging the deletion lets a test see where in the sequence the tracker dies, not just that
    // it does.
    ~RecordingTracker() override { log_.push_back("deleted"); }
    void BeginTracking(uint8_t modifiers, const PointF& point) override { Add("begin", modifiers, point); }
    void ContinueTracking(uint8_t modifiers, const PointF& point) override
    {
        Add("continue", modifiers, point);
        if (!endsCaptureWhenContinued)
            return;
        // Ends the capture from inside a step, which calls EndTracking on this same object before
        // returning. The line after it reads a member, so the tracker must outlive the nested
        // call.
        qelui::ui::UI_NodeManager::Get()->EndInputCapture(true);
        log_.push_back("still here");
    }
    void EndTracking(uint8_t modifiers, const PointF& point, bool completed) override
    {
        Add(completed ? "end" : "cancel", modifiers, point);
    }

    bool endsCaptureWhenContinued = false;

private:
    void Add(const char* step, uint8_t modifiers, const PointF& point)
    {
        log_.push_back(std::string(step) + " " + std::to_string(modifiers) + " " + At(point));
    }
    Log& log_;
};

// A layer that records what it is asked and gives a recording tracker when it has one to give.
class RecordingOverlay : public Overlay {
public:
    RecordingOverlay(std::string name, Log& log, LayerType layer = Overlay_Floating, State state = Overlay_Enabled)
        : Overlay(layer, state), name_(std::move(name)), log_(log)
    {
    }
    void DoImageRect(const RectF& rect, qelui::vellam::Vellam& context, const qelui::ui::Theme*) override
    {
        qelui::vellam::SurfaceInterface* surface = context.GetSurface();
        // The depth is logged before this layer pushes its own state, so it shows what the
        // previous layer left for this one.
        log_.push_back("draw " + name_ + " depth " + std::to_string(surface->GetStateStackDepth()));
        // Leaves its own state behind: the next layer must not see it.
        surface->PushStateStack();
        surface->ClipRect(RectF(0, 0, 1, 1));
    }
    std::unique_ptr<Tracker> DoAcquireTracker(const PointF& point, bool dragging,
                                              TrackerDragAndDropInterface* dragDrop) override
    {
        log_.push_back("acquire " + name_ + " " + At(point) + (dragging ? " dragging" : ""));
        if (dragDrop) {
            const auto* data = dragDrop->GetReceiveData();
            const char* kind = !data ? "none" : data->DataAvailable(u"x-test") ? "x-test" : "other";
            log_.push_back(std::string("data ") + kind);
            // The effect is answered only while a tracker is being acquired; the recording tracker
            // sets none in its later steps.
            dragDrop->SetDropEffect(qelui::datatransfer::kDropEffect_Copy);
        }
        if (!gives)
            return nullptr;
        // Each request makes a new tracker that writes to the same log, so the steps of several
        // layers would appear interleaved in one sequence.
        auto tracker = std::make_unique<RecordingTracker>(*view, log_);
        tracker->endsCaptureWhenContinued = endsCapture;
        return tracker;
    }
    bool DoWantsDragDropEvents() const override { return wantsDrops; }

    bool gives = false;
    bool endsCapture = false;
    bool wantsDrops = false;
    TrackView* view = nullptr;

private:
    std::string name_;
    Log& log_;
};

class TrackViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window_ = new OS_Window;
        window_->UI_SetLocalRectF(RectF(0, 0, 200, 100));
        view_ = new QELPlatformView(RectF(0, 0, 100, 50));
        // The offset of 10,10 keeps window and view coordinates apart: a press at 20,30 in the
        // window is 10,20 in the view.
        view_->UI_SetLocalRectF(RectF(10, 10, 100, 50));
        window_->ChildPushBack(view_);
        window_->UI_Show(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget()));
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, the log first. A tracker still held by a capture
        // would then log its deletion into a dead vector, so the capture is ended while the log
        // exists.
        qelui::ui::UI_NodeManager::Get()->EndInputCapture(true);
        window_->UI_Close();
    }

    RecordingOverlay& Add(const std::string& name, Overlay::LayerType layer = Overlay::Overlay_Floating,
                          Overlay::State state = Overlay::Overlay_Enabled)
    {
        auto overlay = std::make_unique<RecordingOverlay>(name, log_, layer, state);
        // Set before the overlay is handed over, because a layer that gives trackers dereferences
        // this pointer.
        overlay->view = &view_->GetTrackView();
        // The view takes ownership; the reference lets a test change the flags afterwards. The
        // cast relies on AddOverlay returning the overlay it was given.
        return static_cast<RecordingOverlay&>(view_->GetTrackView().AddOverlay(std::move(overlay)));
    }
    QWidget* Widget() const { return static_cast<QWidget*>(window_->GetPlatformWindow()); }

    boost::intrusive_ptr<OS_Window> window_;
    boost::intrusive_ptr<QELPlatformView> view_;
    Log log_;
};

// An area of 200 by 100 shown in 400 by 200 gives a scale of 2, so 150,75 maps to (150-100)*2,
// (75-50)*2, which is 100,50. The view's own offset of 5,5 must not enter the result.
TEST(TrackViewMapping, MapsTheDataAreaOntoTheViewBounds)
{
    struct Case {
        RectF area;
        PointF point;
        PointF local;
    };
    const Case cases[] = {
        {{100, 50, 200, 100}, {100, 50}, {0, 0}},
        {{100, 50, 200, 100}, {300, 150}, {400, 200}},
        {{100, 50, 200, 100}, {150, 75}, {100, 50}},
        {{100, 50, 0, 0}, {103, 52}, {3, 2}},  // an empty extent only moves
    };
    boost::intrusive_ptr<QELPlatformView> view(new QELPlatformView);
    view->UI_SetLocalRectF(RectF(5, 5, 400, 200));
    for (const Case& c : cases) {
        view->GetTrackView().SetDataArea(c.area);
        const PointF local = view->GetTrackView().DataToLocal(c.point);
        EXPECT_FLOAT_EQ(local.x, c.local.x);
        EXPECT_FLOAT_EQ(local.y, c.local.y);
    }
    view->GetTrackView().SetDataArea({100, 50, 200, 100});
    // A rectangle's corner is moved and scaled, but its size is only scaled: 20 by 10 becomes 40
    // by 20.
    const RectF rect = view->GetTrackView().DataToLocal(RectF(150, 75, 20, 10));
    EXPECT_EQ(At({rect.left, rect.top}) + " " + At({rect.width, rect.height}), "100,50 40,20");
}

// The floating layer is added second yet drawn first, so the layer type outranks the order of
// adding; the two editing layers keep their order. The layer in the not-drawing state must leave
// no entry.
TEST_F(TrackViewTest, DrawsTheDrawingLayersInOrderEachOnAFreshState)
{
    Add("editing", Overlay::Overlay_Editing);
    Add("floating");
    Add("events only", Overlay::Overlay_Floating, Overlay::Overlay_NotDrawing);
    Add("just drawing", Overlay::Overlay_Editing, Overlay::Overlay_JustDrawing);
    Widget()->repaint();
    // Must stop the test when it fails, since the lines below index the log. More than three
    // entries are accepted, so only the first round of drawing is compared.
    ASSERT_GE(log_.size(), 3u);
    // The starting depth is taken from the first entry rather than fixed. Every layer leaves a
    // pushed state behind, so equal depths in all three entries show that it was undone between
    // layers.
    const std::string depth = log_[0].substr(log_[0].find(" depth"));
    EXPECT_EQ(Log(log_.begin(), log_.begin() + 3),
              (Log{"draw floating" + depth, "draw editing" + depth, "draw just drawing" + depth}));
}

// The disabled layer lies above the others but is not asked, and the bottom one is not asked once
// the top one gives a tracker. Shift shows as 1 in the press and release, while the move is sent
// without modifiers and shows 0.
TEST_F(TrackViewTest, APressFeedsTheTopLayersTrackerUntilTheRelease)
{
    Add("bottom").gives = true;
    Add("top").gives = true;
    Add("disabled", Overlay::Overlay_Editing, Overlay::Overlay_Disabled).gives = true;
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 30));
    QTest::mouseMove(Widget(), QPoint(25, 35));
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 30));
    EXPECT_EQ(log_, (Log{"acquire top 10,20", "begin 1 10,20", "continue 0 15,25", "end 1 30,20", "deleted"}));
    EXPECT_FALSE(qelui::ui::UI_NodeManager::Get()->HasInputCapture());
}

// No move follows the press, so the cancellation repeats the press point 10,20. Ending the capture
// a second time must add no entry.
TEST_F(TrackViewTest, ACancelledCaptureEndsItsTrackerOnceAsCancelled)
{
    Add("layer").gives = true;
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    qelui::ui::UI_NodeManager::Get()->EndInputCapture(true);
    qelui::ui::UI_NodeManager::Get()->EndInputCapture(true);
    EXPECT_EQ(log_, (Log{"acquire layer 10,20", "begin 0 10,20", "cancel 0 10,20", "deleted"}));
}

// The cancel entry comes from inside the continue step and already carries the move's point 15,25.
// The deletion must follow "still here", and the later release must log nothing.
TEST_F(TrackViewTest, ATrackerThatEndsItsCaptureMidStepIsDeletedOnlyAfterTheStep)
{
    RecordingOverlay& layer = Add("layer");
    layer.gives = layer.endsCapture = true;
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    QTest::mouseMove(Widget(), QPoint(25, 35));
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(25, 35));
    EXPECT_EQ(log_, (Log{"acquire layer 10,20", "begin 0 10,20", "continue 0 15,25", "cancel 0 15,25", "still here",
                     "deleted"}));
}

TEST_F(TrackViewTest, APressNoLayerTakesStartsNoCapture)
{
    // This layer keeps its default of giving no tracker, so it is asked but returns null.
    Add("layer");
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    EXPECT_FALSE(qelui::ui::UI_NodeManager::Get()->HasInputCapture());
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
}

// The layer in the middle gets the drag although the one above would also give a tracker, because
// only it wants drops. Entering acquires and begins, moving over continues, and dropping ends as
// completed, all with one tracker.
TEST_F(TrackViewTest, ADragOfDataReachesOnlyLayersThatWantDropsWithTheDataOfEachCall)
{
    Add("no drops").gives = true;
    RecordingOverlay& dropping = Add("drops");
    dropping.gives = dropping.wantsDrops = true;
    Add("top without drops").gives = true;
    using namespace qelui::datatransfer;
    const OSReceiveData data(DataMap{{MimeTypeOf(u"x-test"), {1, 2}}});
    qelui::ui::UI_Node* target = FindDropTarget(window_.get(), PointF(20, 30));
    // A wrong target would make the deliveries below meaningless, so the test stops here.
    ASSERT_EQ(target, view_.get());
    const int32_t allowed = kDropEffect_Copy | kDropEffect_Move;
    EXPECT_EQ(DeliverDrop(window_.get(), target, kDropPhase_Enter, &data, PointF(20, 30), allowed), kDropEffect_Copy);
    EXPECT_EQ(DeliverDrop(window_.get(), target, kDropPhase_Over, &data, PointF(30, 30), allowed), kDropEffect_Copy);
    EXPECT_EQ(DeliverDrop(window_.get(), target, kDropPhase_Drop, &data, PointF(30, 40), allowed), kDropEffect_Copy);
    EXPECT_EQ(log_, (Log{"acquire drops 10,20 dragging", "data x-test", "begin 0 10,20", "continue 0 20,20",
                         "end 0 20,30", "deleted"}));
}

// Move is not among the allowed effects, so it is stored as none. The copy that follows shows that
// a refusal does not block a later allowed effect.
TEST(TrackerDragAndDrop, AnEffectTheDragDoesNotAllowCountsAsNone)
{
    TrackerDragAndDropInterface dragDrop(qelui::datatransfer::kDropEffect_Copy);
    dragDrop.SetDropEffect(qelui::datatransfer::kDropEffect_Move);
    EXPECT_EQ(dragDrop.GetDropEffect(), qelui::datatransfer::kDropEffect_None);
    dragDrop.SetDropEffect(qelui::datatransfer::kDropEffect_Copy);
    EXPECT_EQ(dragDrop.GetDropEffect(), qelui::datatransfer::kDropEffect_Copy);
}

TEST_F(TrackViewTest, UpdateNowPaintsOnlyWhatTheViewOwes)
{
    Add("layer");
    // Settles any painting still owed, so that after the log is cleared UpdateNow has nothing to
    // draw until the invalidation.
    Widget()->repaint();
    log_.clear();
    view_->UpdateNow();
    EXPECT_TRUE(log_.empty());
    view_->InvalidateData(RectF(0, 0, 10, 10));
    EXPECT_TRUE(view_->OwesPaint());
    view_->UpdateNow();
    EXPECT_FALSE(view_->OwesPaint());
    EXPECT_EQ(log_.size(), 1u);
}

}
