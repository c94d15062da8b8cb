// A dialog built from a description: its window, its named controls and its layout holder, run modally.
#pragma once

#include "qellua/layout/LayoutSolver.h"
#include "toolkit/qeltollusarn/SarnDialogWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qeltollusarn {

// The layout of a built dialog: the solver over its views and the top view, the dialog itself.
class SarnLayoutHolder {
public:
    morvane::LayoutSolver& GetSolver() { return solver_; }
    morvane::LayoutPosition GetTopView() const { return topView_; }
    void SetTopView(morvane::LayoutPosition view) { topView_ = view; }

private:
    morvane::LayoutSolver solver_;
    morvane::LayoutPosition topView_;
};

struct NamedControl {
    std::string name;
    qelui::ui::UI_NodeP node;
    const char* className; // the toolkit class's
};

class UI_QELSarnRoot {
public:
    // sender: what the window and the controls send their actions through, as long as the root lives.
    UI_QELSarnRoot(std::shared_ptr<SarnDialogWindow::ActionSender> sender,
                   boost::intrusive_ptr<SarnDialogWindow> window, std::unique_ptr<SarnLayoutHolder> holder,
                   std::vector<std::unique_ptr<morvane::poly_placeable_interface>> placeables,
                   std::vector<NamedControl> controls);
    UI_QELSarnRoot(const UI_QELSarnRoot&) = delete;
    UI_QELSarnRoot& operator=(const UI_QELSarnRoot&) = delete;
    virtual ~UI_QELSarnRoot();

    // Shows the dialog and returns when it has been closed, with its response.
    virtual std::int32_t RunModal();
    // The dialog window.
    virtual qelui::ui::UI_NodeP GetTopNode() const;

    SarnLayoutHolder* GetLayoutHolder() const { return holder_.get(); }
    // The first control of that name; empty when there is none.
    qelui::ui::UI_NodeP FindControl(const std::string& name) const;
    // In description order.
    const std::vector<NamedControl>& GetNamedControls() const { return controls_; }
    // Expires when the root goes.
    std::weak_ptr<const void> Watched() const { return life_; }

private:
    std::shared_ptr<SarnDialogWindow::ActionSender> sender_;
    boost::intrusive_ptr<SarnDialogWindow> window_;
    std::vector<std::unique_ptr<morvane::poly_placeable_interface>> placeables_;
    std::unique_ptr<SarnLayoutHolder> holder_;
    std::vector<NamedControl> controls_;
    std::shared_ptr<const void> life_ = std::make_shared<char>();
};

// Told of every described dialog as it is shown modally, laid out; an empty function tells no one.
using DialogShownObserver = std::function<void(const UI_QELSarnRoot& root)>;
void SetDialogShownObserver(DialogShownObserver observer);

}
