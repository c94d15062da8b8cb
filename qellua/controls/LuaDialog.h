// The toolkit dialog of scripts: a switch lets the script refuse closing with OK.
#pragma once

#include "toolkit/qelui/ui/UI_Dialog.h"

namespace qellua::ui {

class LuaDialog : public qelui::ui::UI_Dialog {
public:
    LuaDialog(qelui::vellam::SupplierInterface* supplier, const std::u16string& title, qelui::ui::PointF position,
              const qelui::ui::PointF& size, bool centred, qelui::ui::UI_Node* parent, bool closeBox, bool resizable,
              bool modal, bool escapeCancels, uint32_t style, uint32_t flags);
    LuaDialog(qelui::vellam::SupplierInterface* supplier, const std::u16string& title, qelui::ui::PointF position,
              const qelui::ui::PointF& size, bool centred, qelui::ui::PlatformWindow parent, bool closeBox,
              bool resizable, bool modal, bool escapeCancels, uint32_t style, uint32_t flags);
    ~LuaDialog() override;

    void SetCanCloseWithOk(bool canClose) { canCloseWithOk_ = canClose; }
    bool GetCanCloseWithOk() const { return canCloseWithOk_; }

    // Every way of closing with OK (Enter, the OK button, scripts) does nothing while the switch is off.
    void DefaultCloseOk() override;

private:
    bool canCloseWithOk_ = true;
};

}
