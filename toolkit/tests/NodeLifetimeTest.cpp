// Nodes that die or fail inside their own events, timers and paint: clean under ASan, errors logged once.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace toolkit_tests;

TEST(NodeLifetime, NodeRemovedFromItsParentInsideItsOwnMouseEventFinishesTheDispatch)
{
    const auto window = shownWindow(100, 100);
    // The returned pointer is dropped at the end of the statement, so the window's child list is
    // left holding the one reference. A raw pointer is kept on purpose: a counted one would keep
    // the node alive through the removal and the test would prove nothing.
    UI_Node* doomed = childView(*window, RectF(10, 10, 50, 50)).get();
    bool parentSawIt = false;
    // The lambda returns the value of the assignment, so it notes the event and reports it as
    // handled in one step.
    window->UI_SetCustomMouseEventFunction([&](UI_Node*, const MouseEvent&, bool&) { return parentSawIt = true; });
    doomed->UI_SetCustomMouseEventFunction([&](UI_Node* self, const MouseEvent&, bool&) {
        window->ChildRemove(self);  // the last reference goes
        return false;
    });
    // The point (20, 20) lies inside the child, which spans 10 to 60 both ways. The child's hook
    // answers false, so the event still has to climb to the window, from a node that has just been
    // removed.
    click(*window, 20, 20);
    EXPECT_TRUE(parentSawIt);
    EXPECT_EQ(window->ChildSize(), 0u);
}

// The base's reports, counted.
class CountingErrorManager : public qelcore::config::ErrorManager {
public:
    // Keeps a reference to the test's counter, so this manager has to be uninstalled before that
    // counter goes out of scope.
    explicit CountingErrorManager(int& reports) : reports_(reports) {}
    int32_t RunGuarded(GuardedTask task, void* first, void* second) override
    {
        // The task is moved on, so it can't be used after this call. Adding up the statuses counts
        // failures as long as a good run gives 0 and a failed one gives 1.
        const int32_t status = ErrorManager::RunGuarded(std::move(task), first, second);
        reports_ += status;
        return status;
    }

private:
    int& reports_;
};

TEST(NodeLifetime, ThrowingHookIsLoggedOnceAndTheRestOfThePaintIsDone)
{
    CapturedLog log;
    int reports = 0;
    qelcore::config::ErrorManager::Install(std::make_unique<CountingErrorManager>(reports));
    const auto window = shownWindow(100, 50);
    const auto failing = childView(*window, RectF(0, 0, 50, 50));
    const auto painted = childView(*window, RectF(50, 0, 50, 50));
    // The return type is written out because a body that just throws would be deduced as void,
    // which doesn't fit a hook that returns bool.
    failing->UI_SetCustomDrawFunction([](UI_Node* node, qelui::vellam::Vellam& context) -> bool {
        context.GetSurface()->PushStateStack();  // left unbalanced by the throw
        throw std::runtime_error("draw hook failed");
    });
    painted->UI_SetCustomDrawFunction([](UI_Node* node, qelui::vellam::Vellam& context) {
        context.GetSurface()->FillRect(node->UI_GetLocalRectF(), {0, 0, 1, 1});
        return true;
    });
    const QImage image = grab(*window);
    // Must come before the end of the test, as the installed manager refers to the local counter.
    qelcore::config::ErrorManager::Install(nullptr);
    // This pixel is the centre of the second child, which spans x from 50 to 100. Blue there shows
    // that the paint went on past the throwing sibling and that the state it had pushed didn't
    // spoil the next node's drawing.
    EXPECT_EQ(QColor(image.pixel(75, 25)), QColor(0, 0, 255));
    EXPECT_EQ(log.Count("draw hook failed"), 1u);
    EXPECT_EQ(reports, 1);
}

TEST(NodeLifetime, ThrowingMouseHookStopsAtTheEventLoopEntry)
{
    CapturedLog log;
    const auto window = shownWindow(100, 100);
    window->UI_SetCustomMouseEventFunction([](UI_Node*, const MouseEvent&, bool&) -> bool {
        throw std::logic_error("mouse hook failed");
    });
    // One click is two events. An exception from the press must not keep the release from being
    // delivered, so the hook throws twice.
    click(*window, 5, 5);
    EXPECT_EQ(log.Count("mouse hook failed"), 2u);  // the press and the release, once each
}

TEST(NodeLifetime, SwitchedOffCallbacksReachNoHook)
{
    const auto window = shownWindow(100, 100);
    int calls = 0;
    // The comparison holds for each call, so the hook counts and reports the event as handled in
    // one expression.
    window->UI_SetCustomMouseEventFunction([&](UI_Node*, const MouseEvent&, bool&) { return ++calls > 0; });
    UI_NodeManager::Get()->SetCallbacksEnabled(false);
    click(*window, 5, 5);
    // Switched on again before the checks, since the manager is shared and would otherwise stay
    // silent for whatever runs next.
    UI_NodeManager::Get()->SetCallbacksEnabled(true);
    EXPECT_EQ(calls, 0);
    click(*window, 5, 5);
    // The same click now counts its press and release, so the zero above came from the switch and
    // not from a hook that was never reached.
    EXPECT_EQ(calls, 2);
}

TEST(NodeLifetime, SurfaceKeptByADrawHookIsInertAfterThePaint)
{
    const auto window = shownWindow(40, 40);
    qelui::vellam::SurfaceP kept;
    window->UI_SetCustomDrawFunction([&](UI_Node*, qelui::vellam::Vellam& context) {
        // Copies the counted pointer out of the paint, so the surface object lives on although the
        // paint it belonged to has ended.
        kept = context.GetSurface();
        return false;
    });
    grab(*window);
    // Shows that the hook ran; the calls below would otherwise go through a null pointer.
    ASSERT_TRUE(kept);
    kept->FillRect(RectF(0, 0, 10, 10), {1, 0, 0, 1});
    kept->PushStateStack();
    // A drawing call and a push after the paint change nothing: the clip is the default rectangle.
    EXPECT_EQ(kept->GetClipBounds(), Rect32());
}

// A child's draw or size hook that adds siblings makes the list move while its parent walks it.
TEST(NodeLifetime, HooksThatAddSiblingsWhileTheParentDrawsOrLaysOutLeaveTheWalkSound)
{
    const auto window = shownWindow(100, 100);
    const auto addSiblings = [](UI_Node& parent) {
        // Sixty-four additions to a list of two are enough to make a list in contiguous memory
        // grow and move, which would leave a plain iterator or reference in the parent's walk
        // dangling.
        for (int i = 0; i < 64; ++i)
            childView(parent, RectF(0, 0, 1, 1));
    };
    const auto drawn = childView(*window, RectF(0, 0, 100, 100));
    childView(*drawn, RectF(0, 0, 10, 10))->UI_SetCustomDrawFunction([&](UI_Node*, qelui::vellam::Vellam&) {
        addSiblings(*drawn);
        return true;
    });
    childView(*drawn, RectF(10, 0, 10, 10));
    grab(*window);
    // The two children from the setup plus 64. One run of the hook gives exactly this; a second
    // run would give 130.
    EXPECT_EQ(drawn->ChildSize(), 66u);

    // These two parents are in no window, so no paint or event lays them out; the query further
    // down does.
    boost::intrusive_ptr<UI_ArrangementView> stack(new UI_ArrangementView);
    stack->UI_SetLocalRectF(RectF(0, 0, 50, 100));
    boost::intrusive_ptr<UI_SubView> plain(new UI_SubView);
    plain->UI_SetLocalRectF(RectF(0, 0, 50, 100));
    // The casts give both pointers one type, which the braced list needs.
    for (UI_Node* parent : {static_cast<UI_Node*>(stack.get()), static_cast<UI_Node*>(plain.get())}) {
        const auto first = childView(*parent, RectF(0, 0, 50, 10));
        // Bound to both sides, the child follows its parent's width: when the parent goes from 50
        // to 80, the child's size changes and its notification fires.
        first->UI_SetLayoutBinding(UI_Node::kBindLeft | UI_Node::kBindRight);
        childView(*parent, RectF(0, 10, 50, 10));
        // Set after both children are in place, so that the setup can't trigger it. The parent is
        // captured by value because the loop variable changes on the next round.
        first->UI_SetSizeChangedNotification([&addSiblings, parent] { addSiblings(*parent); });
        parent->UI_SetLocalRectF(RectF(0, 0, 80, 100));
        first->UI_GetLocalRectF();  // the layout the parent owes
        EXPECT_EQ(parent->ChildSize(), 66u);
    }
}

TEST(NodeLifetime, ANodeNeverJoinsItsOwnSubtree)
{
    const auto top = shownWindow(100, 100);
    const auto middle = childView(*top, RectF(0, 0, 50, 50));
    const auto bottom = childView(*middle, RectF(0, 0, 10, 10));
    // Three ways to close a ring are tried: a node's grandparent, the node itself and its direct
    // parent. Each must be refused without a change, since parents hold references to their
    // children and a ring would never be freed.
    bottom->ChildPushBack(top);
    middle->ChildInsert(0, middle);
    bottom->ChildPushBack(middle);
    EXPECT_EQ(bottom->ChildSize(), 0u);
    // Still just the bottom node: inserting the middle node into itself added nothing and
    // displaced nothing.
    EXPECT_EQ(middle->ChildSize(), 1u);
    EXPECT_EQ(middle->UI_GetParentNode(), top.get());
    EXPECT_TRUE(bottom->UI_IsVisible());
}

// Owners are not held: a modal window whose owner went takes input as one without an owner.
TEST(NodeLifetime, AWindowOutlivesItsOwnerAndOwnershipNeverCircles)
{
    const auto dialog = shownWindow(100, 100);
    const auto other = shownWindow(100, 100);
    {
        const auto owner = shownWindow(100, 100);
        dialog->SetOwner(owner.get());
        // The dialog already has this window as its owner, so the reverse link would make a ring
        // of two. It is refused, and the first link stays as it was.
        owner->SetOwner(dialog.get());
        EXPECT_EQ(owner->GetOwner(), nullptr);
        EXPECT_EQ(dialog->GetOwner(), owner.get());
    }
    // The owner's last reference went with the inner scope, so the dialog has to answer null here
    // and not a stale pointer.
    EXPECT_EQ(dialog->GetOwner(), nullptr);
    UI_NodeManager::Get()->PushModalWindow(other.get());
    // The modal window isn't the dialog's owner, and the dialog has none left, so its input is
    // blocked.
    EXPECT_FALSE(UI_NodeManager::Get()->AcceptsInput(dialog.get()));
    // Taken off the shared manager while the window still exists, so no later test runs under it.
    UI_NodeManager::Get()->PopModalWindow(other.get());
}

// A window that lets its last reference go while it closes.
class SelfReleasing : public OS_Window {
public:
    // The count lives in the object, so a reference can be taken from the bare pointer during
    // construction. The window then keeps itself alive until it closes.
    boost::intrusive_ptr<SelfReleasing> self{this};
    bool closed = false;
    void UI_DuringClose() override
    {
        self.reset();
        // Writes to a member after the last outside reference is gone. This is valid just because
        // the closing code holds the window until the hook has returned.
        closed = true;
    }
};

TEST(NodeLifetime, AWindowClosingItselfOutlivesItsClose)
{
    boost::intrusive_ptr<SelfReleasing> window(new SelfReleasing);
    window->UI_Show(true);
    SelfReleasing* raw = window.get();
    window.reset();
    // After the reset the window's own reference is the sole one left, and closing drops it. The
    // pointer mustn't be used afterwards, so there is nothing to check; a use after the free would
    // show up under ASan.
    raw->UI_Close();
}

}
