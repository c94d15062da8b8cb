// Change registrations and the notifications that call them.
#include "qellua/ui/ChangeBinders.h"

#include "qellua/ui/CheckedNodeCast.h"
#include "qellua/ui/ControlsModule.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/WrapperFactory.h"

#include <boost/intrusive_ptr.hpp>

namespace qellua::ui {

namespace {

using qelui::controls::InteractiveChangeMessage;
using qelui::controls::MessageT;

// The results are string literals, so callers need not free or copy them. Null stands for a reason
// without a name and reaches the script as nil.
const char* EndReasonText(int32_t reason)
{
    switch (reason) {
    case qelui::controls::UI_TextEdit::kEndedWithEnterKey:
        return "kEndedWithEnterKey";
    case qelui::controls::UI_TextEdit::kEndedWithEscapeKey:
        return "kEndedWithEscapeKey";
    case qelui::controls::UI_TextEdit::kEndedWithFocusChange:
        return "kEndedWithFocusChange";
    default:
        return nullptr;
    }
}

}

ChangeBinder::~ChangeBinder()
{
    // The vector holds only reference numbers; without this the registry would keep the functions
    // alive after the binder is gone.
    Cancel();
}

// Stores the main state because L may be a coroutine that is collected before the notification
// arrives. Registering f and then g still calls only f, and Cancel drops both.
void ChangeBinder::Register(lua_State* L, int32_t reference)
{
    registrations_.push_back(BoundFunction{lua_getmainstate(L), reference});
}

void ChangeBinder::Cancel()
{
    for (const BoundFunction& registration : registrations_)
        ReleaseReference(registration.main, registration.reference);
    // Emptying the list keeps the destructor from releasing the same references again. The toolkit
    // notification stays installed, but Notify does nothing until the next Register.
    registrations_.clear();
}

void ControlChangedBinder::Install(Control& control)
{
    // The lambda copies this counted pointer, so the binder lives as long as the control keeps the
    // notification.
    const boost::intrusive_ptr<ControlChangedBinder> self(this);
    control.NotifyWhenChanged([self](const MessageT&) { self->Notify([](lua_State*) { return 0; }); });
}

void InteractiveControlChangedBinder::Install(Control& control)
{
    const boost::intrusive_ptr<InteractiveControlChangedBinder> self(this);
    control.NotifyWhenChangedInteractively([self](const MessageT& message) { self->Changed(message); });
}

void InteractiveControlChangedBinder::Changed(const MessageT& message) const
{
    // The pointer form of the cast gives null on a mismatch, which then raises the same framework
    // error as CheckedNodeCast.
    const auto* change = dynamic_cast<const InteractiveChangeMessage*>(&message);
    if (!change)
        qelcore::config::ThrowError(1, kInvalidTypeConversion, 105, 21, true);
    Notify([&](lua_State* L) {
        lua_createtable(L, 0, 2);
        PushInteractiveChangeMessageTable(L);
        lua_setmetatable(L, -2);
        // The field is set only when the factory has pushed a wrapper; otherwise lua_setfield
        // would take the table itself as the value.
        if (LuaControlWrapperFactory(qelui::ui::UI_NodeP(change->GetControl()), L))
            lua_setfield(L, -2, "control");
        lua_pushnumber(L, change->GetChangeMessage());
        lua_setfield(L, -2, "changeMessage");
        return 1;
    });
}

void TextEditSessionEndedBinder::Install(Control& control)
{
    const boost::intrusive_ptr<TextEditSessionEndedBinder> self(this);
    control.NotifyWhenEditEnds([self](qelui::controls::UI_TextEdit*, int32_t reason) {
        self->Notify([reason](lua_State* L) {
            if (const char* text = EndReasonText(reason))
                lua_pushstring(L, text);
            else
                lua_pushnil(L);
            return 1;
        });
    });
}

}
