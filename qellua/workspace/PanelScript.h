// The script side of a script-backed panel: its bound operations, timers, snap sizes and flags, and the calls of
// its functions on the universe's main state.
#pragma once

#include "qellua/ui/BoundFunction.h"
#include "qellua/workspace/PanelOperations.h"

#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qelcore::proplist {
class PropList;
}

namespace qellua::workspace {

class PanelScript {
public:
    explicit PanelScript(lua_State* L);
    ~PanelScript();
    PanelScript(const PanelScript&) = delete;
    PanelScript& operator=(const PanelScript&) = delete;

    lua_State* Main() const { return main_; }
    bool IsBound(int32_t operationId) const { return operations_.count(operationId) != 0; }
    void Bind(int32_t operationId, int32_t reference);
    // Releases every bound function, in id order.
    void ReleaseOperations();

    // Calls the bound function: push(main) pushes the arguments and returns their count, read(main, succeeded)
    // sees the results. The main state's stack is left as it was found; false when nothing was called.
    template <typename Push, typename Read>
    bool Call(int32_t operationId, int results, Push&& push, Read&& read) const
    {
        const auto found = operations_.find(operationId);
        return found != operations_.end() &&
               ui::CallBoundFunctionFor({main_, found->second}, kStackRoom, results, std::forward<Push>(push),
                                        std::forward<Read>(read));
    }
    template <typename Push>
    void Call(int32_t operationId, Push&& push) const
    {
        Call(operationId, 0, std::forward<Push>(push), [](lua_State*, bool) {});
    }

    bool CommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) const;
    bool HandleCommand(int32_t commandId) const;
    bool FlyoutMenuCommand(int32_t commandId) const;
    // Lends the list to the function for the call only.
    void CallWithState(int32_t operationId, qelcore::proplist::PropList* state) const;

    bool InstallTimer(qelui::ui::UI_Node& node, float seconds, int32_t reference, int32_t& timerId);
    void RemoveTimer(qelui::ui::UI_Node& node, int32_t timerId);
    void RemoveAllTimers(qelui::ui::UI_Node& node);
    // Calls the timer's function; false for an id that is not one of the script's.
    bool FireTimer(int32_t timerId) const;

    bool allowClose = true;
    bool allowTabless = false;
    std::vector<qelworkspace::workspace::Point32> snapSizes;

    std::weak_ptr<const void> LivenessToken() const { return alive_; }
    // From now on handles that point at the panel directly find nothing.
    void EndLiveness() { alive_.reset(); }

private:
    // The arguments, and what pushing a handle or an event value takes.
    static constexpr int kStackRoom = 8;

    lua_State* main_;
    std::map<int32_t, int32_t> operations_;
    std::map<int32_t, int32_t> timers_;
    std::shared_ptr<const void> alive_;
};

}
