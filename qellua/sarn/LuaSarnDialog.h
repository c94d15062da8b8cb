// Described dialogs for scripts: the dialog's set-up and every action of its controls reach a table of handler
// functions. Opened by hosts through InitLua only: the global table SarnDialog with doSarnDialog.
#pragma once

#include "kernel/Tessivar.h"
#include "qellua/sarn/SarnDialog.h"

#include <memory>
#include <vector>

namespace qel::lua::sarn {

class LuaSarnDialog : public SarnDialog {
public:
    // Registers the metatable "Sarn.SarnDialog", the global table SarnDialog and the controls module; what they
    // leave stays on the stack.
    static void InitLua(lua_State* L);

    // handlerIndex: the absolute index, in L, of the handler table; 0 for none.
    LuaSarnDialog(const qelui::ui::UI_NodeP& parent, const std::u16string& descriptionPath,
                  qelworkspace::workspace::Workspace* workspace, lua_State* L, std::int32_t handlerIndex);
    LuaSarnDialog(const LuaSarnDialog&) = delete;
    LuaSarnDialog& operator=(const LuaSarnDialog&) = delete;
    ~LuaSarnDialog() override;

    // Runs the dialog with L the state of its callbacks; true whatever the run gave.
    bool DoModal(lua_State* L);
    void PushLua(lua_State* L) { states_.push_back(L); }
    void PopLua();
    // Pushes the handler function of that name and a dialog userdata for it; false, with nothing pushed, when
    // there is no handler table or its field is no function.
    bool PushCallback(const char* name);

    bool InitControls() override;
    void HandleActionCallback(morvane::name_t action, const morvane::any_regular_t& value) override;

private:
    // The state callbacks run in; null outside a run.
    lua_State* State() const { return states_.empty() ? nullptr : states_.back(); }
    void PushDialogUserdata(lua_State* L);

    std::vector<lua_State*> states_;
    std::int32_t handlerIndex_;
    // What the dialog userdata refer to: it expires with the dialog, so that a kept userdata reaches nothing.
    std::shared_ptr<LuaSarnDialog*> self_;
};

}
