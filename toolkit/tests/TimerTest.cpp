// Node timers: they repeat, are kept per id, die with their node, and end when their function is gone.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace toolkit_tests;

// The lambda refers to the vector, so the vector has to outlive the timer. The caller must also
// hold the returned pointer, because installing the function does not keep it alive.
std::shared_ptr<TimerNotifyFunction> counting(std::vector<int32_t>& fired)
{
    return std::make_shared<TimerNotifyFunction>([&fired](int32_t id) {
        fired.push_back(id);
        return true;
    });
}

// The notify function is installed without an id, so it must directly follow the timer it is meant
// for. Two calls on one node thus give two timers with a function each.
int32_t installTimer(UI_Node& node, float seconds, const std::shared_ptr<TimerNotifyFunction>& function)
{
    const int32_t id = UI_NodeManager::Get()->GetUniqueTimerID();
    node.UI_InstallTimer(seconds, id);
    node.UI_InstallTimerNotifyFunction(function);
    return id;
}

TEST(Timers, RepeatAndEachReachesItsOwnFunction)
{
    boost::intrusive_ptr<UI_SubView> node(new UI_SubView);
    std::vector<int32_t> first, second;
    const auto f1 = counting(first);
    const auto f2 = counting(second);
    const int32_t a = installTimer(*node, 0.005f, f1);
    const int32_t b = installTimer(*node, 0.005f, f2);
    QTRY_VERIFY_WITH_TIMEOUT(first.size() >= 3 && second.size() >= 3, 10000);
    // Each function logs the ids it is called with, so a count equal to the size means no other
    // timer's id reached it.
    EXPECT_EQ(std::count(first.begin(), first.end(), a), static_cast<long>(first.size()));
    EXPECT_EQ(std::count(second.begin(), second.end(), b), static_cast<long>(second.size()));
}

TEST(Timers, TimerRemovedInsideItsNotifyStops)
{
    boost::intrusive_ptr<UI_SubView> node(new UI_SubView);
    int calls = 0;
    int32_t id = 0;
    const auto once = std::make_shared<TimerNotifyFunction>([&](int32_t fired) {
        ++calls;
        return node->UI_RemoveTimer(fired);
    });
    id = installTimer(*node, 0.005f, once);
    QTRY_VERIFY_WITH_TIMEOUT(calls == 1, 10000);
    // Thirty milliseconds are six periods of 5 ms, enough for a timer still running to raise the
    // count.
    QTest::qWait(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(UI_NodeManager::Get()->HasTimer(id));
}

TEST(Timers, TimerWhoseFunctionWasReleasedEndsWithoutACall)
{
    boost::intrusive_ptr<UI_SubView> node(new UI_SubView);
    std::vector<int32_t> fired;
    auto function = counting(fired);
    const int32_t id = installTimer(*node, 0.005f, function);
    // Released before the event loop runs, so the timer finds no function when it first falls due.
    function.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!UI_NodeManager::Get()->HasTimer(id), 10000);
    EXPECT_TRUE(fired.empty());
}

TEST(Timers, NodeDeletedInItsTimerTakesItsTimersAlong)
{
    boost::intrusive_ptr<UI_SubView> parent(new UI_SubView);
    UI_NodeP child(new UI_SubView);
    parent->ChildPushBack(child);
    int calls = 0;
    const auto deleting = std::make_shared<TimerNotifyFunction>([&](int32_t) {
        ++calls;
        parent->DeleteChildren();
        return true;
    });
    const int32_t id = installTimer(*child, 0.005f, deleting);
    // At 10 s this timer is not due before the first one deletes the node, so its removal has to
    // come from the node's end.
    const int32_t other = installTimer(*child, 10.0f, deleting);
    // Leaves the parent holding the child, so that DeleteChildren ends the node from within its
    // own timer.
    child.reset();
    QTRY_VERIFY_WITH_TIMEOUT(calls == 1, 10000);
    EXPECT_FALSE(UI_NodeManager::Get()->HasTimer(id));
    EXPECT_FALSE(UI_NodeManager::Get()->HasTimer(other));
}

TEST(Timers, WithoutAFunctionTheVirtualNotifyDecides)
{
    struct Counter : UI_SubView {
        int calls = 0;
        // The count starts at 1, so the answer is true and the timer goes on to a second call.
        bool UI_DoTimerNotify(int32_t id) override { return ++calls > 0; }
    };
    boost::intrusive_ptr<Counter> node(new Counter);
    node->UI_InstallTimer(0.005f, UI_NodeManager::Get()->GetUniqueTimerID());
    QTRY_VERIFY_WITH_TIMEOUT(node->calls >= 2, 10000);
}

}
