// The change binders of a node: plain changes, interactive change steps and the end of text editing sessions.
// Each installs its toolkit notification once, when made; registrations append, a notification calls only the
// first, and a cancel releases them all.
#pragma once

#include "qellua/ui/BoundFunction.h"
#include "qellua/ui/LuaBindingTable.h"

#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"

#include <vector>

namespace qellua::ui {

class ChangeBinder : public LuaBinder {
public:
    // Releases the registrations, while callbacks are on.
    ~ChangeBinder() override;

    // Takes over the registry reference.
    void Register(lua_State* L, int32_t reference);
    void Cancel();

protected:
    // Calls the first registration with the values push pushes (returning how many, at most three).
    template <typename Push>
    void Notify(Push&& push) const
    {
        if (!registrations_.empty())
            CallBoundFunction(registrations_.front(), false, 3, std::forward<Push>(push));
    }

private:
    std::vector<BoundFunction> registrations_;
};

class ControlChangedBinder : public ChangeBinder {
public:
    static constexpr LuaBindingTable::Slot kSlot = LuaBindingTable::kControlChanged;
    using Control = qelui::controls::UI_ControlView;
    // Installs the toolkit notification, which holds the binder: the control may outlive its binding table.
    void Install(Control& control);
};

// Passes the interactive change message table: the sending control and its step.
class InteractiveControlChangedBinder : public ChangeBinder {
public:
    static constexpr LuaBindingTable::Slot kSlot = LuaBindingTable::kInteractiveControlChanged;
    using Control = qelui::controls::UI_InteractiveControlView;
    void Install(Control& control);

private:
    void Changed(const qelui::controls::MessageT& message) const;
};

// Passes the end reason's text, or nil for a reason without one.
class TextEditSessionEndedBinder : public ChangeBinder {
public:
    static constexpr LuaBindingTable::Slot kSlot = LuaBindingTable::kTextEditSessionEnded;
    using Control = qelui::controls::UI_TextEdit;
    void Install(Control& control);
};

// The control's binder of the kind, made (with its notification installed) when the node has none; the node
// gets a binding table when it has none.
template <typename Binder>
Binder& GetOrCreateChangeBinder(typename Binder::Control& control)
{
    const LuaBindingTableP table = GetBindingTable(control, true);
    LuaBinderP& slot = (*table)[Binder::kSlot];
    if (!slot) {
        auto* binder = new Binder;
        slot = binder;
        binder->Install(control);
    }
    return static_cast<Binder&>(*slot);
}

// The control's binder of the kind, or null; the node gets an empty binding table when it has none.
template <typename Binder>
Binder* FindChangeBinder(typename Binder::Control& control)
{
    const LuaBindingTableP table = GetBindingTable(control, true);
    return static_cast<Binder*>((*table)[Binder::kSlot].get());
}

}
