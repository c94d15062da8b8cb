// The node manager: timers, the modal stack, captures, filter nodes, the supplier, resources and error reports.
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/qt/TimerClock.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <algorithm>

namespace qelui::ui {

namespace {

// Keeps the process-wide state behind timers, the modal stack, the input capture and mouse
// filters. A timer has two keys: the caller's id in timers_ and the clock's id in timerByClock_,
// and both entries are made and dropped together. A clock tick enters at TimerFired, which passes
// it to the running capture or to the timer's node. Nodes and windows are kept as plain pointers,
// so NodeDestroyed must run for a dying node before its memory goes.
constexpr float kCaptureTickSeconds = 0.05f;
constexpr int32_t kCaptureTickId = 0;

UI_NodeManager*& instance()
{
    static UI_NodeManager* manager = nullptr;
    return manager;
}

}

UI_NodeManager* UI_NodeManager::Get(bool onlyIfMade)
{
    UI_NodeManager*& manager = instance();
    if (!manager && !onlyIfMade)
        manager = new UI_NodeManager;  // lives as long as the program
    return manager;
}

UI_NodeManager::UI_NodeManager()
    : clock_(std::make_unique<TimerClock>([this](int32_t clockId) { TimerFired(clockId); })),
      supplier_(std::make_unique<qt::QtSupplier>()),
      resources_(std::make_unique<utility::ResourceManager>()),
      imageCache_(std::make_unique<utility::VellamImageResourceCache>())
{
}

UI_NodeManager::~UI_NodeManager() = default;

vellam::SupplierInterface* UI_NodeManager::GetOSDrawSupplier() { return supplier_.get(); }

utility::ResourceManager* UI_NodeManager::GetResourceManager() { return resources_.get(); }

utility::VellamImageResourceCache* UI_NodeManager::GetVellamImageResourceCache() { return imageCache_.get(); }

void UI_NodeManager::ReportException(const std::exception* error)
{
    // Rethrowing inside RunGuarded hands the error manager the exception with its real type.
    // Outside a catch block there is no current exception, and the argument is logged instead.
    if (const std::exception_ptr current = std::current_exception())
        qelcore::config::RunGuarded([&current] { std::rethrow_exception(current); });
    else
        qelcore::utility::LogExceptionWithStack(error);
}

// Timers.

void UI_NodeManager::InstallTimer(UI_Node* node, float seconds, int32_t id)
{
    // Reusing an id must first stop its old clock and drop the reverse entry, or the old clock
    // would go on firing the new timer. The function is lost too, so SetTimerFunction has to
    // follow the install.
    RemoveTimer(id);
    const int32_t clockId = clock_->Start(seconds);
    timers_[id] = Timer{node, {}, false, clockId};
    timerByClock_[clockId] = id;
}

void UI_NodeManager::SetTimerFunction(int32_t id, const std::shared_ptr<TimerNotifyFunction>& function)
{
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    found->second.function = function;
    // An expired weak pointer looks the same as one that was never set; this flag tells the two
    // apart in NotifyTimerFunction.
    found->second.hasFunction = function != nullptr;
}

bool UI_NodeManager::RemoveTimer(int32_t id)
{
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return false;
    clock_->Stop(found->second.clockId);
    timerByClock_.erase(found->second.clockId);
    timers_.erase(found);
    return true;
}

bool UI_NodeManager::NotifyTimerFunction(int32_t id)
{
    const auto found = timers_.find(id);
    if (found == timers_.end() || !found->second.hasFunction)
        return false;
    // The locked pointer keeps the function alive through the call, even if it removes its own
    // timer.
    const std::shared_ptr<TimerNotifyFunction> function = found->second.function.lock();
    if (!function) {
        found->second.node->UI_RemoveTimer(id);
        return false;
    }
    return (*function)(id);
}

void UI_NodeManager::TimerFired(int32_t clockId)
{
    // The capture's clock has no entry in timerByClock_, so it has to be recognised before the
    // lookup.
    if (clockId == captureClock_)
        return CaptureTick();
    const auto found = timerByClock_.find(clockId);
    if (found == timerByClock_.end() || !callbacksEnabled_ || AreTimerCallsSuspended())
        return;
    const int32_t id = found->second;
    // Holds the node until its handler returns, as the handler may release other references to it.
    const UI_NodeP node = timers_.at(id).node;
    Guard([&] { node->UI_DoTimerNotify(id); });
}

void UI_NodeManager::NodeDestroyed(UI_Node* node)
{
    // Hooks run while the manager's own entries for the node still exist. A hook must not add
    // another hook, since growing the vector would invalidate this loop.
    for (const auto& hook : destroyedHooks_)
        hook(node);
    for (auto timer = timers_.begin(); timer != timers_.end();) {
        if (timer->second.node == node) {
            clock_->Stop(timer->second.clockId);
            timerByClock_.erase(timer->second.clockId);
            timer = timers_.erase(timer);
        } else {
            ++timer;
        }
    }
    if (node->bits_.mouseFilter)
        RemoveMouseEventFilterNode(node);
    if (grab_ == node)
        grab_ = nullptr;
    if (mouseOver_ == node)
        mouseOver_ = nullptr;
    modalWindows_.erase(std::remove(modalWindows_.begin(), modalWindows_.end(), node), modalWindows_.end());
}

// Modal windows.

void UI_NodeManager::PushModalWindow(OS_Window* window)
{
    if (window)
        modalWindows_.push_back(window);
}

void UI_NodeManager::PopModalWindow(OS_Window* window)
{
    const auto found = std::find(modalWindows_.rbegin(), modalWindows_.rend(), window);
    // base() of a reverse iterator points one element further on, hence the std::next. Only the
    // newest entry goes: popping A from A, B, A leaves A, B.
    if (found != modalWindows_.rend())
        modalWindows_.erase(std::next(found).base());
}

OS_Window* UI_NodeManager::GetModalWindow() const { return modalWindows_.empty() ? nullptr : modalWindows_.back(); }

bool UI_NodeManager::AcceptsInput(const OS_Window* window) const
{
    const OS_Window* modal = GetModalWindow();
    if (!modal || !window)
        return true;
    // The modal window, windows inside it and windows it owns.
    for (const UI_Window* owner = window; owner; owner = owner->GetOwner()) {
        if (owner == modal)
            return true;
    }
    return modal->UI_IsAncestorOf(window);
}

// Captures and filters.

void UI_NodeManager::BeginInputCapture(const EventCaptureP& capture)
{
    if (!capture)
        return;
    // Only one capture runs at a time; the earlier one is cancelled and told of its end before the
    // new one is stored.
    if (capture_)
        EndInputCapture(true);
    grab_ = nullptr;
    capture_ = capture;
    captureClock_ = clock_->Start(kCaptureTickSeconds);
    const EventCaptureP held = capture;
    if (callbacksEnabled_)
        Guard([&] { held->UI_CaptureBegin(); });
}

void UI_NodeManager::EndInputCapture(bool cancel)
{
    if (!capture_)
        return;
    // Moved out before any callback, so a nested EndInputCapture finds nothing to end and a
    // capture begun from a callback is not wiped here.
    const EventCaptureP ended = std::move(capture_);
    capture_.reset();
    clock_->Stop(captureClock_);
    captureClock_ = 0;
    if (cancel)
        ended->Cancel();
    // With callbacks off, Cancel above still runs; only this notice is skipped.
    if (callbacksEnabled_)
        Guard([&] { ended->UI_CaptureEnd(); });
}

void UI_NodeManager::CaptureTick()
{
    // The copy keeps the capture alive if its tick handler ends it.
    const EventCaptureP held = capture_;
    if (held && callbacksEnabled_ && !AreTimerCallsSuspended())
        Guard([&] { held->UI_DoTimerNotify(kCaptureTickId); });
}

void UI_NodeManager::ResumeTimerCalls()
{
    // A surplus resume is ignored, so the count cannot go below zero and swallow a later suspend.
    if (timerCallsSuspended_ > 0)
        --timerCallsSuspended_;
}

void UI_NodeManager::AddMouseEventFilterNode(UI_Node* node)
{
    if (!node || std::find(filterNodes_.begin(), filterNodes_.end(), node) != filterNodes_.end())
        return;
    filterNodes_.push_back(node);
    // Mirrors membership in filterNodes_, letting NodeDestroyed skip the search for nodes that
    // never filtered.
    node->bits_.mouseFilter = true;
}

void UI_NodeManager::RemoveMouseEventFilterNode(UI_Node* node)
{
    const auto found = std::find(filterNodes_.begin(), filterNodes_.end(), node);
    if (found == filterNodes_.end())
        return;
    filterNodes_.erase(found);
    node->bits_.mouseFilter = false;
}

}
