// Capture notifications delivered to bound script functions.
#include "qellua/ui/LuaInputCapture.h"

#include "qellua/ScriptCalls.h"
#include "qellua/ValueConverters.h"
#include "qellua/ui/BinderyCalls.h"
#include "qellua/ui/EventValues.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <optional>
#include <utility>

namespace qellua::ui {

namespace {

// Room for the function and the most values a notification pushes, with what the pushers use themselves.
constexpr int kStackRoom = 8;

// Delivers the notifications of an input capture to the script functions bound under their names.
// They go through Notify, which has the values pushed on the main state and keeps the capture
// referenced during the call. Only the cursor notification reports whether a function was called;
// timer ticks and mouse events answer false either way.
int PushNothing(lua_State*) { return 0; }

}

LuaInputCapture::LuaInputCapture(lua_State* L, const qelui::ui::UI_NodeP& node, const qelui::ui::MouseEvent& startEvent)
    : InputCapture(node, startEvent), LuaBindery(L)
{
}

template <typename Push>
bool LuaInputCapture::Notify(const char* name, Push&& push)
{
    // A bound function's call keeps the capture alive, whatever the function ends or drops.
    std::optional<boost::intrusive_ptr<LuaInputCapture>> held;
    return CallBoundOperationFor(
        *this, name, kStackRoom, 0,
        [&](lua_State* main) {
            // Taken in the push step, so a reference is made only when a function is about to be
            // called; as held lives outside the lambda, it lasts until Notify returns.
            held.emplace(this);
            return std::forward<Push>(push)(main);
        },
        [](lua_State*, bool) {});
}

void LuaInputCapture::UI_CaptureBegin() { Notify("captureBegin", PushNothing); }

void LuaInputCapture::UI_CaptureEnd() { Notify("captureEnd", PushNothing); }

bool LuaInputCapture::UI_DoCursor(const qelui::ui::PointF& point, uint8_t modifiers)
{
    return Notify("doCursor", [&](lua_State* main) {
        vellam::PushPointF32ToLua(main, point);
        lua_pushinteger(main, modifiers);
        return 2;
    });
}

bool LuaInputCapture::UI_DoTimerNotify(int32_t id)
{
    qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get();
    // Both conditions are needed: a capture that is no longer the manager's current one must not
    // end another's, and its tick goes to the script as usual.
    if (ControlGone() && manager->GetInputCapture() == this) {
        manager->EndInputCapture(true);
        // Leaves at once without touching the object, since ending the capture may have dropped
        // the last reference to it.
        return false;
    }
    Notify("timerNotify", [id](lua_State* main) {
        lua_pushinteger(main, id);
        return 1;
    });
    return false;
}

bool LuaInputCapture::UI_DoMouseEvent(qelui::ui::MouseEvent& event)
{
    // The lambda returns the count of values that PushMouseEventToLua reports, so the number is
    // not fixed here.
    Notify("uiMouseEvent", [&event](lua_State* main) { return PushMouseEventToLua(main, event); });
    return false;
}

bool LuaInputCapture::ControlGone() const
{
    const qelui::ui::UI_Node* node = GetCaptureNode();
    // A capture without a node never counts as gone, so a tick does not end it; a node outside any
    // window does.
    return node && !node->UI_GetWindow();
}

}
