// The window of a described dialog.
#include "toolkit/qeltollusarn/SarnDialogWindow.h"

#include "toolkit/qelui/ui/Events.h"

namespace qeltollusarn {

using namespace qelui::ui;

SarnDialogWindow::SarnDialogWindow(qelui::vellam::SupplierInterface* supplier, const std::u16string& title,
                                   UI_Node* owner, ActionSender send)
    : UI_Dialog(supplier, title, PointF(0, 0), PointF(1, 1), true, owner, true, false, true, true, 0, 0),
      send_(std::move(send))
{
}

bool SarnDialogWindow::UI_DoKeyboardEvent(UI_Node* target, const KeyboardEvent& event)
{
    // Names OS_Window and so passes over UI_Dialog's own handling. An event handled there sends no
    // action.
    if (OS_Window::UI_DoKeyboardEvent(target, event))
        return true;
    // Only a plain key press counts: the release would otherwise send the action a second time,
    // and Shift+Enter is left unhandled.
    if (event.GetAction() != kKeyboardAction_Down || event.GetModKey() != kModKey_None)
        return false;
    if (event.IsKey(kKey_Return) || event.IsKey(kKey_Enter)) {
        // The key counts as handled even when the guarded sender has expired and nothing is sent.
        send_("do_ok", morvane::any_regular_t());
        return true;
    }
    if (event.IsKey(kKey_Escape)) {
        send_("do_cancel", morvane::any_regular_t());
        return true;
    }
    return false;
}

}
