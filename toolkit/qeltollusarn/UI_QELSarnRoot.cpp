// A dialog built from a description, run modally.
#include "toolkit/qeltollusarn/UI_QELSarnRoot.h"

namespace qeltollusarn {
namespace {

DialogShownObserver& ShownObserver()
{
    // One observer for the whole program, made on first use and empty until one is set; setting
    // another replaces it.
    static DialogShownObserver observer;
    return observer;
}

}

void SetDialogShownObserver(DialogShownObserver observer) { ShownObserver() = std::move(observer); }

// Members are destroyed in reverse order of declaration: the solver goes before the placeables it
// points to, and those before the window that one of them refers to.
UI_QELSarnRoot::UI_QELSarnRoot(std::shared_ptr<SarnDialogWindow::ActionSender> sender,
                               boost::intrusive_ptr<SarnDialogWindow> window, std::unique_ptr<SarnLayoutHolder> holder,
                               std::vector<std::unique_ptr<morvane::poly_placeable_interface>> placeables,
                               std::vector<NamedControl> controls)
    : sender_(std::move(sender)), window_(std::move(window)), placeables_(std::move(placeables)), holder_(std::move(holder)),
      controls_(std::move(controls))
{
}

UI_QELSarnRoot::~UI_QELSarnRoot()
{
    // Goes first, so that closing the window below can no longer send an action to the handler.
    sender_.reset();
    if (window_->IsRunningModal())
        window_->DefaultCloseCancel();
    window_->UI_Show(false);
}

std::int32_t UI_QELSarnRoot::RunModal()
{
    // Must come before the modal call, which returns only after the dialog has closed.
    if (ShownObserver())
        ShownObserver()(*this);
    return window_->RunModal();
}

qelui::ui::UI_NodeP UI_QELSarnRoot::GetTopNode() const { return window_; }

qelui::ui::UI_NodeP UI_QELSarnRoot::FindControl(const std::string& name) const
{
    for (const NamedControl& control : controls_)
        if (control.name == name)
            return control.node;
    return {};
}

}
