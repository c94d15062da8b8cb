// The popup window of scripts: keyboard events, activation, closing and commands go to script functions bound by
// operation name.
#pragma once

#include "qellua/ui/LuaBindery.h"

#include "toolkit/kirn/uisupport/CommandHandler.h"
#include "toolkit/qelui/ui/OS_Window.h"

namespace qellua::ui {

class LuaPopupWindow : public qelui::ui::OS_PopupWindow,
                       public utility::LuaBindery,
                       public kirn::uisupport::CommandHandler {
public:
    // Bound functions run on the main state of L's universe.
    LuaPopupWindow(lua_State* L, qelui::vellam::SupplierInterface* supplier, bool flag);
    ~LuaPopupWindow() override;

    bool GetFlag() const { return flag_; }

    // A bound "uiKeyboardEvent" answering true (or failing) handles the event; otherwise the window's own handling.
    bool UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event) override;
    bool UI_WantsKeyboardFocus() const override { return true; }
    void UI_ActivationChanged(qelui::ui::WindowActivation activation) override;
    void UI_DuringClose() override;

protected:
    // "cmdHandler": handled only when the function returns true.
    bool DoHandleCommand(int32_t commandId) override;
    // "cmdEnablement": a table with "isHandled", "isEnabled", "isChecked" and "newDisplayString".
    bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) override;

private:
    // Calls the function bound under the name with the arguments push(main) pushes and the number of results
    // asked for; read(main, succeeded) reads the outcome before the main state's stack is put back as it was.
    // False, with nothing called, when no function is bound or scripts cannot be called now.
    template <typename Push, typename Read>
    bool CallOperation(const char* name, int results, Push&& push, Read&& read);

    bool flag_;
};

}
