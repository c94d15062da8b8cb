// What the tab panel module asks of a script-backed panel, whichever of the three panel classes it is.
#pragma once

#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include <cstdint>
#include <memory>

namespace qellua::workspace {

class LuaBackedTabPanelBase {
public:
    virtual ~LuaBackedTabPanelBase() = default;

    // Takes ownership of the registry reference; a function bound before under the id is released.
    virtual bool BindOperation(int32_t operationId, int32_t reference) = 0;
    // A timer repeating every interval until removed; takes ownership of the reference.
    virtual bool InstallTimer(float seconds, int32_t reference, int32_t& timerId) = 0;
    virtual void RemoveTimer(int32_t timerId) = 0;
    virtual void RemoveAllTimers() = 0;
    virtual void SetAllowClose(bool allow) = 0;
    virtual void SetAllowTabless(bool allow) = 0;
    virtual void AddSnapSize(const qelworkspace::workspace::Point32& size) = 0;
    virtual void ClearSnapSizes() = 0;
    // Expires when the panel's destruction has told its script: handles that point at the panel directly check it.
    virtual std::weak_ptr<const void> GetLivenessToken() const = 0;
};

}
