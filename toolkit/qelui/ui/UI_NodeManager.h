// The process's node manager: timer ids and timers, the modal stack, captures, mouse filters, the mouse grab,
// the draw supplier, resources, the key router and the error report of every entry from the event loop.
#pragma once

#include "toolkit/qelcore/config/ErrorManager.h"
#include "toolkit/qelui/ui/EventCapture.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qelui::vellam {
class SupplierInterface;
}
namespace qelui::utility {
class ResourceManager;
class VellamImageResourceCache;
}

namespace qelui::ui {

class OS_Window;
class TimerClock;

class UI_NodeManager {
public:
    // The manager, made on first use; with the flag, null until then (for code that runs at exit).
    static UI_NodeManager* Get(bool onlyIfMade = false);

    // Timers.
    int32_t GetUniqueTimerID() { return ++lastTimerId_; }
    bool HasTimer(int32_t id) const { return timers_.count(id) != 0; }

    // Modal windows: while one is up, other windows get no input.
    void PushModalWindow(OS_Window* window);
    void PopModalWindow(OS_Window* window);
    OS_Window* GetModalWindow() const;
    // Whether input may reach the window now.
    bool AcceptsInput(const OS_Window* window) const;

    // Captures.
    void BeginInputCapture(const EventCaptureP& capture);
    // The flag cancels the capture before it ends.
    void EndInputCapture(bool cancel = false);
    bool HasInputCapture() const { return capture_ != nullptr; }
    EventCapture* GetInputCapture() const { return capture_.get(); }

    // Filter nodes see mouse events first, in the order added; the manager does not hold them.
    void AddMouseEventFilterNode(UI_Node* node);
    void RemoveMouseEventFilterNode(UI_Node* node);

    // Routes a mouse event that arrived at the root at its global position.
    bool RouteMouseEvent(UI_Node* root, MouseEvent& event);
    // Routes a key to the window's focused node, its ancestors, then the key router.
    bool RouteKeyEvent(OS_Window* window, const KeyboardEvent& event);
    // Routes a key from the node (null: none) up through its ancestors, then to the key router.
    bool RouteKeyEventFrom(UI_Node* node, const KeyboardEvent& event);
    // The cursor query for a point of the root: the capture first, then the node under the mouse and up.
    bool RouteCursorQuery(UI_Node* root, const PointF& point, uint8_t modifiers);
    // Moves the focus to the next (or previous) node that wants it, in tree order; false when none.
    bool MoveFocus(OS_Window* window, bool forward);
    // The node under the mouse (the last mouse position seen), or null.
    UI_Node* GetMouseOverNode() const { return mouseOver_; }
    // The application framework's key routing, asked after the nodes.
    void SetKeyRouter(std::function<bool(const KeyboardEvent&)> router) { keyRouter_ = std::move(router); }

    vellam::SupplierInterface* GetOSDrawSupplier();
    utility::ResourceManager* GetResourceManager();
    utility::VellamImageResourceCache* GetVellamImageResourceCache();

    // Runs the function through the installed error manager, which reports what escapes it.
    template <typename Function>
    void Guard(Function&& function) noexcept
    {
        qelcore::config::RunGuarded([&function] { function(); });
    }
    // Reports the exception being handled (inside a catch block) as Guard does; `error` is logged
    // when there is none.
    void ReportException(const std::exception* error);

    // Called with every node as it goes away, for services that keep something per node.
    void AddNodeDestroyedHook(std::function<void(UI_Node*)> hook) { destroyedHooks_.push_back(std::move(hook)); }

    // Off, no hook function, timer or capture tick is called: set before the script state closes.
    void SetCallbacksEnabled(bool enabled) { callbacksEnabled_ = enabled; }
    bool AreCallbacksEnabled() const { return callbacksEnabled_; }
    // Counted: while suspended, timers, capture ticks and the application's idle tick call nothing (a modal
    // progress window pumps events for painting and Cancel only). Timers due meanwhile fire at their next interval.
    void SuspendTimerCalls() { ++timerCallsSuspended_; }
    void ResumeTimerCalls();
    bool AreTimerCallsSuspended() const { return timerCallsSuspended_ > 0; }

private:
    friend class UI_Node;
    friend class TimerClock;
    struct Timer {
        UI_Node* node;
        std::weak_ptr<TimerNotifyFunction> function;
        bool hasFunction;
        int32_t clockId;
    };

    UI_NodeManager();
    ~UI_NodeManager();
    void InstallTimer(UI_Node* node, float seconds, int32_t id);
    void SetTimerFunction(int32_t id, const std::shared_ptr<TimerNotifyFunction>& function);
    bool RemoveTimer(int32_t id);
    bool NotifyTimerFunction(int32_t id);
    void TimerFired(int32_t clockId);
    void NodeDestroyed(UI_Node* node);
    bool DeliverToCapture(MouseEvent& event);
    bool DeliverKeyToCapture(const KeyboardEvent& event);
    // Cancels a capture whose node is in no window any more; true when it did.
    bool CaptureLost();
    bool DeliverKeyUpwards(UI_Node* target, UI_Node* from, const KeyboardEvent& event);
    void CaptureTick();

    int32_t lastTimerId_ = 0;
    std::map<int32_t, Timer> timers_;
    std::map<int32_t, int32_t> timerByClock_;
    std::unique_ptr<TimerClock> clock_;
    std::vector<OS_Window*> modalWindows_;
    EventCaptureP capture_;
    int32_t captureClock_ = 0;
    std::vector<UI_Node*> filterNodes_;
    // Not held: a node going away clears them.
    UI_Node* grab_ = nullptr;
    UI_Node* mouseOver_ = nullptr;
    std::function<bool(const KeyboardEvent&)> keyRouter_;
    std::vector<std::function<void(UI_Node*)>> destroyedHooks_;
    std::unique_ptr<vellam::SupplierInterface> supplier_;
    std::unique_ptr<utility::ResourceManager> resources_;
    std::unique_ptr<utility::VellamImageResourceCache> imageCache_;
    bool callbacksEnabled_ = true;
    int32_t timerCallsSuspended_ = 0;
};

}
