// The window of a described dialog: Enter and Escape send the actions "do_ok" and "do_cancel" instead of closing.
#pragma once

#include "toolkit/qeltollusarn/SarnTypes.h"
#include "toolkit/qelui/ui/UI_Dialog.h"

#include <functional>

namespace qeltollusarn {

class SarnDialogWindow : public qelui::ui::UI_Dialog {
public:
    using ActionSender = std::function<void(morvane::name_t action, const morvane::any_regular_t& value)>;

    SarnDialogWindow(qelui::vellam::SupplierInterface* supplier, const std::u16string& title, qelui::ui::UI_Node* owner,
                     ActionSender send);

    bool UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event) override;

private:
    ActionSender send_;
};

}
