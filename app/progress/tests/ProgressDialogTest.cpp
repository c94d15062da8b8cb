// The progress dialog behind the file loads: what its bar shows, Cancel through real input, timers held meanwhile.
#include "app/progress/ProgressDialogImpl.h"

#include "panels/ProgressMonitors.h"
#include "qellua/testing/WindowInput.h"
#include "telemetry/capture/TelemetryFileLoader.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/capture/tests/support/RunProbes.h"
#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/ui/UI_ProgressDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using panels::IProgressMonitor;
using qelui::ui::UI_ProgressDialog;

// Checks the progress dialog from three sides: the number on its bar after a series of reports,
// the factory that puts it behind the panels' monitors, and a file load cancelled by a mouse
// click. The bar cases are rows of one parameterised test, and a row's function drives a fresh
// dialog. The load test installs the dialogs and passes a host that clicks Cancel from inside the
// load, then compares what the host saw with the load's result and with a timer that fell due
// meanwhile.
struct ShownCase {
    const char* name;
    std::function<void(IProgressMonitor&)> drive;
    uint32_t shown;
};

// GoogleTest finds this through the type's namespace and names the case in its messages; without
// it the struct would be printed as bytes.
void PrintTo(const ShownCase& shownCase, std::ostream* out) { *out << shownCase.name; }

class ProgressDialogShows : public testing::TestWithParam<ShownCase> {};

TEST_P(ProgressDialogShows, MillionthsOfTheWholeOperation)
{
    pelisca::ProgressDialogImpl monitor(u"Opening", u"big.kvl");
    EXPECT_TRUE(monitor.dialog().IsModal());
    EXPECT_TRUE(monitor.dialog().UI_IsShown());
    GetParam().drive(monitor);
    EXPECT_EQ(monitor.dialog().GetProgressValue(), GetParam().shown);
    EXPECT_EQ(monitor.dialog().GetProgressMaximum(), 1000000u);
    // Also holds for the rows that reach the maximum: a finished bar is not a cancelled one.
    EXPECT_FALSE(monitor.isCanceled());
}

void report(IProgressMonitor& monitor, double fraction) { monitor.reportProgress(fraction); }

// The names of the rows contain spaces, which GoogleTest does not accept in test names, so the
// tests are named by index and PrintTo supplies the words.
INSTANTIATE_TEST_SUITE_P(
    Progress, ProgressDialogShows,
    testing::Values(
        ShownCase{"half a share at once", [](IProgressMonitor& top) { top.createSubMonitor(0.5)->reportProgress(1); },
                  500000},
        ShownCase{"the second share from where the first ended",
                  [](IProgressMonitor& top) {
                      // The first share ends with this statement at 0.5 of the whole. The second
                      // then adds half of its own half: 0.5 + 0.5 * 0.5 = 0.75, shown as 750000.
                      top.createSubMonitor(0.5)->reportProgress(1);
                      top.createSubMonitor(0.5)->reportProgress(0.5);
                  },
                  750000},
        ShownCase{"nested shares from their parent's raw fraction",
                  [](IProgressMonitor& top) {
                      // Half of reading's half puts the bar at 250000. The nested share starts
                      // from reading's own 0.5 and takes it to 1, so the bar ends at 500000;
                      // counted from nothing it would stay at 250000.
                      const auto reading = top.createSubMonitor(0.5);
                      reading->reportProgress(0.5);
                      reading->createSubMonitor(0.5)->reportProgress(1);
                  },
                  500000},
        ShownCase{"truncated, not rounded", [](IProgressMonitor& top) { report(top, 0.9999999); }, 999999},
        ShownCase{"NaN as nothing", [](IProgressMonitor& top) { report(top, std::nan("")); }, 0},
        ShownCase{"below zero as nothing", [](IProgressMonitor& top) { report(top, -1); }, 0},
        ShownCase{"above one as the whole", [](IProgressMonitor& top) { report(top, 2); }, 1000000}),
    [](const testing::TestParamInfo<ShownCase>& param) { return std::to_string(param.index); });

// The factory is shared by the process, so the test checks the state before, during and after
// installing. The monitors are temporaries, so a dialog made here is closed again by the end of
// its line.
TEST(ProgressMonitors, TheDialogOnlyOnceInstalled)
{
    EXPECT_EQ(dynamic_cast<pelisca::ProgressDialogImpl*>(panels::createProgressMonitor(u"a", u"b").get()), nullptr);
    pelisca::installProgressDialogs();
    EXPECT_NE(dynamic_cast<pelisca::ProgressDialogImpl*>(panels::createProgressMonitor(u"a", u"b").get()), nullptr);
    pelisca::uninstallProgressDialogs();
    EXPECT_EQ(dynamic_cast<pelisca::ProgressDialogImpl*>(panels::createProgressMonitor(u"a", u"b").get()), nullptr);
}

// A load whose scripts' processing presses Cancel as a user would and keeps reporting until a timer is due.
class CancellingHost final : public telemetry::TelemetryFileLoadHost {
public:
    // Takes the text after the first '=', so "$$$/a/b=Open" gives "Open". A key without '=' comes
    // back whole, because npos + 1 is 0. Characters are widened one by one, which suits ASCII
    // text.
    std::u16string localize(std::string_view key) override
    {
        const std::string_view text = key.substr(key.find('=') + 1);
        return std::u16string(text.begin(), text.end());
    }

    std::unique_ptr<IProgressMonitor> createProgressMonitor(const std::u16string& title,
                                                            const std::u16string& message) override
    {
        // The cast below holds only while the dialogs are installed, which the test does before
        // the load. The caller owns the monitor, so the dialog pointer is borrowed and is used
        // only during the load.
        auto monitor = panels::createProgressMonitor(title, message);
        dialog = &static_cast<pelisca::ProgressDialogImpl&>(*monitor).dialog();
        return monitor;
    }

    void notifyScriptNewRun(int32_t run, IProgressMonitor& processing) override
    {
        announced = run;
        wasModal = dialog->IsModal() && dialog->UI_IsShown();
        qelui::controls::UI_Button& cancel = *dialog->GetCancelButton();
        const qelui::ui::RectF frame = cancel.UI_GetLocalRectF();
        // The click goes to the middle of the button in its own coordinates: a button of 80 by 24
        // is hit at 40, 12.
        clicked = qellua::testing::SendMouse(cancel, qelui::ui::PointF(frame.width / 2, frame.height / 2),
                                             qellua::testing::MouseGesture::Click, 0, 0);
        // Four intervals are 40 ms, long enough for a timer that is not held to tick. The 10 s
        // deadline ends the loop if the cancel never arrives.
        const auto due = std::chrono::steady_clock::now() + 4 * timerInterval;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        double fraction = 0;
        // Both the cancel and the 40 ms are waited for, so a cancel seen at once does not cut the
        // timer's chance short.
        while ((!processing.isCanceled() || std::chrono::steady_clock::now() < due) &&
               std::chrono::steady_clock::now() < deadline) {
            // Capped at 1, which is reached after about a thousand reports, however many more the
            // time allows.
            fraction = std::min(1.0, fraction + 0.001);
            processing.reportProgress(fraction);
        }
    }

    static constexpr auto timerInterval = 10ms;
    UI_ProgressDialog* dialog = nullptr;
    int32_t announced = -1;
    bool wasModal = false;
    bool clicked = false;
};

TEST(ProgressDialog, CancelFailsTheLoadAndDiscardsItsRunWhileTimersWait)
{
    telemetry::testing::PumpRecorder pump;
    const std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / "cancelled.kvl";
    telemetry::testing::writeFile(path, telemetry::testing::makeKvl({}));

    boost::intrusive_ptr<qelui::ui::OS_Window> window(new qelui::ui::OS_Window);
    int ticks = 0;
    const auto tick = std::make_shared<qelui::ui::TimerNotifyFunction>([&](int32_t) { return ++ticks > 0; });
    const int32_t timer = qelui::ui::UI_NodeManager::Get()->GetUniqueTimerID();
    // The same 10 ms as the host's timerInterval, from which the host works out how long to stay
    // busy; the two have to agree.
    window->UI_InstallTimer(0.01f, timer);
    window->UI_InstallTimerNotifyFunction(tick);

    pelisca::installProgressDialogs();
    CancellingHost host;
    telemetry::SimpleValueMap metadata;
    const std::string text = path.string();
    const int32_t run = telemetry::loadTelemetryFile(std::u16string(text.begin(), text.end()), metadata, host);
    // Uninstalled before the checks, since a failed assertion leaves the test at once and would
    // leave the factory in place for later tests.
    pelisca::uninstallProgressDialogs();

    EXPECT_TRUE(host.wasModal);
    EXPECT_TRUE(host.clicked);
    EXPECT_EQ(run, -1);
    // The load itself answers -1, so the run is known only from the host's notice. It must be a
    // real number before asking whether that run is still open.
    ASSERT_GE(host.announced, 0);
    EXPECT_FALSE(telemetry::testing::isOpen(host.announced));
    // Read before events are processed again below, so a tick counted here came during the load.
    EXPECT_EQ(ticks, 0) << "a timer called while the dialog was modal";
    EXPECT_FALSE(qelui::ui::UI_NodeManager::Get()->AreTimerCallsSuspended());

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Stops at the first tick, or after 10 s if the timer never comes back.
    while (ticks == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(ticks, 0) << "the timer stayed held after the dialog closed";
    window->UI_RemoveTimer(timer);
}

}
