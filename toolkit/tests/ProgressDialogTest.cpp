// Progress dialogs: modal while the caller works, cancelled by the user's gestures, timers held while modal.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/kirn/app/EventLoopExecutor.h"
#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/ui/UI_ProgressDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using namespace toolkit_tests;

boost::intrusive_ptr<UI_ProgressDialog> makeDialog(bool cancellable = true)
{
    // The new object is adopted by the counted pointer on return, so the caller holds its first
    // reference.
    return new UI_ProgressDialog(nullptr, u"Opening big.kvl", u"", nullptr, false, cancellable, false);
}

// Pumps as a long operation would, until the condition holds; false after a few seconds.
bool pumpUntil(UI_ProgressDialog& dialog, const std::function<bool()>& condition)
{
    // The steady clock can't be set back or forward, so the limit holds even if the system time
    // changes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before the first pump, so one that already holds returns at once
    // without handling an event.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        dialog.ModalDuring();
    }
    return true;
}

struct Gesture {
    const char* name;
    std::function<void(UI_ProgressDialog&)> give;
    bool cancels;
};

// GoogleTest finds this function by the argument's type and prints the name in failure messages
// instead of the raw bytes.
void PrintTo(const Gesture& gesture, std::ostream* out) { *out << gesture.name; }

class ProgressDialogGestures : public testing::TestWithParam<Gesture> {};

TEST_P(ProgressDialogGestures, OnlyMarkTheDialogCancelledAndLeaveItUp)
{
    const auto dialog = makeDialog();
    dialog->BeginModal();
    GetParam().give(*dialog);
    if (GetParam().cancels) {
        // Waits for the flag, as the gesture may take effect while events are pumped. For a
        // gesture that doesn't cancel there is nothing to wait for.
        EXPECT_TRUE(pumpUntil(*dialog, [&] { return dialog->IsCancelled(); }));
    }
    // Gives a late effect the chance to show: a Return that cancels after all, or a cancelled
    // dialog that closes by itself.
    for (int pumps = 0; pumps < 3; ++pumps)
        dialog->ModalDuring();
    EXPECT_EQ(dialog->IsCancelled(), GetParam().cancels);
    // Cancelling just sets a flag. The dialog stays modal and visible until the caller has seen it
    // and ends the modal state.
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_TRUE(dialog->UI_IsShown());
    dialog->EndModal();
    EXPECT_FALSE(dialog->UI_IsShown());
    EXPECT_EQ(UI_NodeManager::Get()->GetModalWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Toolkit, ProgressDialogGestures,
    testing::Values(Gesture{"the Cancel button",
                            [](UI_ProgressDialog& dialog) {
                                // Aims at the centre of the button: with left 100 and width 80 the
                                // click goes to x = 140.
                                const RectF button = dialog.GetCancelButton()->UI_GetLocalRectF(true);
                                click(dialog, int(button.left + button.width / 2), int(button.top + button.height / 2));
                            },
                            true},
                    Gesture{"Escape", [](UI_ProgressDialog& dialog) { QTest::keyClick(widgetOf(dialog), Qt::Key_Escape); },
                            true},
                    Gesture{"Return", [](UI_ProgressDialog& dialog) { QTest::keyClick(widgetOf(dialog), Qt::Key_Return); },
                            false}),
    [](const testing::TestParamInfo<Gesture>& param) { return std::to_string(param.index); });

TEST(ProgressDialog, WhileModalOtherWindowsGetNoInputAndTimersAndPostedWorkCallNothing)
{
    const auto main = shownWindow(100, 100);
    int mainClicks = 0;
    main->UI_SetCustomMouseEventFunction([&](UI_Node*, const MouseEvent&, bool&) { return ++mainClicks > 0; });
    int ticks = 0;
    const auto tick = std::make_shared<TimerNotifyFunction>([&](int32_t) { return ++ticks > 0; });
    const int32_t timer = UI_NodeManager::Get()->GetUniqueTimerID();
    // At 5 ms the timer would come due about ten times in the 50 ms that the dialogs are pumped
    // below, so a count of zero means that calls were held back.
    main->UI_InstallTimer(0.005f, timer);
    main->UI_InstallTimerNotifyFunction(tick);

    const auto dialog = makeDialog();
    const auto outer = makeDialog(false);
    // Two dialogs are nested, and they are ended in reverse order.
    outer->BeginModal();
    dialog->BeginModal();
    click(*main, 5, 5);
    const auto mainThread = kirn::app::AdaptCurrentEventLoopAsExecutor();
    std::vector<int> posted;
    // Posted while both dialogs are modal; the two numbers record the order in which the work runs
    // later.
    mainThread->post([&] { posted.push_back(1); });
    mainThread->post([&] { posted.push_back(2); });
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    EXPECT_TRUE(pumpUntil(*dialog, [&] { return std::chrono::steady_clock::now() > due; }));
    dialog->EndModal();
    // Ending the inner dialog mustn't release the timers, so the suspension has to last until each
    // dialog that asked for it has ended.
    EXPECT_TRUE(UI_NodeManager::Get()->AreTimerCallsSuspended()) << "the outer dialog still holds them";
    outer->EndModal();
    // Checked before this test pumps events again, so the counts reflect the modal time alone.
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(mainClicks, 0);
    EXPECT_TRUE(posted.empty()) << "work posted to the main thread waits too";

    EXPECT_FALSE(UI_NodeManager::Get()->AreTimerCallsSuspended());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Goes on until the timer has fired and both posted tasks have run, with a limit of five
    // seconds so that a failure can't hang the test. Each round handles events for at most about
    // 10 ms.
    while ((ticks == 0 || posted.size() < 2) && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(posted, (std::vector<int>{1, 2})) << "then runs in order";
    // The timer's function counts in a local variable, so the timer is removed before the test
    // ends.
    main->UI_RemoveTimer(timer);
}

}
