// Timers of nodes, run by the node manager's clock.
#include "toolkit/qelui/ui/UI_Node.h"

#include "toolkit/qelui/ui/NodeExtras.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <algorithm>

namespace qelui::ui {

// Installs and removes timers through the node manager while the node's extras list the ids it
// owns, most recent last.
void UI_Node::UI_InstallTimer(float seconds, int32_t id)
{
    UI_NodeManager::Get()->InstallTimer(this, seconds, id);
    std::vector<int32_t>& timers = Extras().timers;
    // Removing the id first keeps it in the list once and moves a reinstalled timer to the end.
    timers.erase(std::remove(timers.begin(), timers.end(), id), timers.end());
    timers.push_back(id);
}

// The function goes to the timer installed last, so call this right after UI_InstallTimer. Without
// timers it does nothing.
void UI_Node::UI_InstallTimerNotifyFunction(const std::shared_ptr<TimerNotifyFunction>& function)
{
    if (extras_ && !extras_->timers.empty())
        UI_NodeManager::Get()->SetTimerFunction(extras_->timers.back(), function);
}

// Only an id in this node's own list is passed to the manager; any other gives false.
bool UI_Node::UI_RemoveTimer(int32_t id, bool quietly)
{
    if (!extras_)
        return false;
    std::vector<int32_t>& timers = extras_->timers;
    const auto found = std::find(timers.begin(), timers.end(), id);
    if (found == timers.end())
        return false;
    timers.erase(found);
    return UI_NodeManager::Get()->RemoveTimer(id);
}

bool UI_Node::UI_DoTimerNotify(int32_t id) { return UI_NodeManager::Get()->NotifyTimerFunction(id); }

}
