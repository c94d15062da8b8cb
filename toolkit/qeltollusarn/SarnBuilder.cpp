// Described dialogs made: controls created under the window's content, views added to the solver in tree order.
#include "toolkit/qeltollusarn/SarnBuilder.h"

#include "toolkit/qeltollusarn/SarnPlaceables.h"
#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"

namespace qeltollusarn {
namespace {

using morvane::LayoutPosition;
using qelui::ui::UI_NodeP;
using Sender = SarnDialogWindow::ActionSender;

// Sends through the root's sender while it lives.
Sender Guarded(const std::shared_ptr<Sender>& sender)
{
    // The lambda holds only a weak reference, so an action sent after the root has dropped its
    // sender does nothing. While an action runs, the locked pointer keeps the function object
    // alive, even if the handler deletes the root.
    return [weak = std::weak_ptr<Sender>(sender)](morvane::name_t action, const morvane::any_regular_t& value) {
        if (const std::shared_ptr<Sender> alive = weak.lock())
            (*alive)(action, value);
    };
}

// Serves for one dialog: Build gathers the parts in the members and at its end moves them into the
// root, which leaves the builder empty.
class DialogBuilder {
public:
    explicit DialogBuilder(std::shared_ptr<Sender> sender) : sender_(std::move(sender)) {}

    // The window must exist before Add runs, because Control puts each new control into the
    // window's container. The sender moves to the root last, as the buttons made on the way still
    // take weak references from it.
    std::unique_ptr<UI_QELSarnRoot> Build(const ViewDescription& top, qelui::vellam::SupplierInterface* supplier,
                                          qelui::ui::UI_Node* owner)
    {
        window_ = new SarnDialogWindow(supplier, top.text, owner, Guarded(sender_));
        placeables_.push_back(std::make_unique<WindowPlaceable>(*window_));
        // The raw pointer stays good while placeables_ grows: the vector moves its unique_ptrs,
        // not the objects they own.
        holder_->SetTopView(Add({}, top, placeables_.back().get()));
        return std::make_unique<UI_QELSarnRoot>(std::move(sender_), std::move(window_), std::move(holder_),
                                                std::move(placeables_), std::move(controls_));
    }

private:
    // Adds a view before its children, since they need its position as their parent; siblings keep
    // the order of the description.
    LayoutPosition Add(LayoutPosition parent, const ViewDescription& view, morvane::poly_placeable_interface* placeable)
    {
        morvane::LayoutSolver& solver = holder_->GetSolver();
        const LayoutPosition position = solver.AddView(parent, view.attributes, view.IsContainer(), placeable);
        if (view.hidden)
            solver.Show(position, false);
        // Control runs before the nested Add, so a child's control is in the window before those
        // of the views below it.
        for (const ViewDescription& child : view.children)
            Add(position, child, Control(child, !view.hidden));
        return position;
    }

    // The child's toolkit control and its placeable; a spacer has a placeable only, a container neither.
    morvane::poly_placeable_interface* Control(const ViewDescription& view, bool parentShown)
    {
        if (view.kind == ViewKind::Spacer) {
            placeables_.push_back(std::make_unique<SpacerPlaceable>(view.attributes.extents));
            return placeables_.back().get();
        }
        const char* className = nullptr;
        // MakeNode also sets className. It gives no node for a container, and the solver then gets
        // that view with a null placeable.
        UI_NodeP node = MakeNode(view, className);
        if (!node)
            return nullptr;
        node->UI_Show(parentShown && !view.hidden);
        // Controls all become children of the one container, however deep their views nest; rows
        // and columns exist only in the solver.
        window_->GetContainer()->ChildPushBack(node);
        // Containers and spacers have returned by now, so their names are not recorded and
        // FindControl does not find them. Two controls of one name are both recorded.
        if (!view.name.empty())
            controls_.push_back({view.name, node, className});
        placeables_.push_back(std::make_unique<ControlPlaceable>(node, view.kind, view.attributes.extents));
        return placeables_.back().get();
    }

    UI_NodeP MakeNode(const ViewDescription& view, const char*& className)
    {
        switch (view.kind) {
        case ViewKind::Label: {
            className = "UI_StaticText";
            auto* label = new qelui::controls::UI_StaticText;
            label->SetValue(view.text);
            return label;
        }
        case ViewKind::Edit: {
            className = "UI_TextEdit";
            auto* edit = new qelui::controls::UI_TextEdit;
            edit->SetValue(view.text);
            return edit;
        }
        case ViewKind::Checkbox: {
            className = "UI_Checkbox";
            auto* checkbox = new qelui::controls::UI_Checkbox;
            checkbox->SetLabelText(view.text);
            return checkbox;
        }
        case ViewKind::Button:
            className = "UI_TextButton";
            return MakeButton(view);
        default:
            return nullptr;
        }
    }

    UI_NodeP MakeButton(const ViewDescription& view)
    {
        boost::intrusive_ptr<qelui::controls::UI_TextButton> button(new qelui::controls::UI_TextButton);
        button->SetLabelText(view.text);
        // Enter sends "do_ok": its button is the default one.
        button->SetDefaultButton(view.action == "do_ok");
        // The callback outlives the description, so it captures the interned name and not the
        // view. Its sender is a guarded one: a strong reference here would keep actions flowing
        // after the root has reset its own. A button without an action gets no callback.
        if (!view.action.empty())
            button->NotifyWhenChanged([send = Guarded(sender_), action = morvane::name_t::intern(view.action)](
                                          const qelui::controls::MessageT&) { send(action, morvane::any_regular_t()); });
        return button;
    }

    std::shared_ptr<Sender> sender_;
    boost::intrusive_ptr<SarnDialogWindow> window_;
    std::unique_ptr<SarnLayoutHolder> holder_ = std::make_unique<SarnLayoutHolder>();
    std::vector<std::unique_ptr<morvane::poly_placeable_interface>> placeables_;
    std::vector<NamedControl> controls_;
};

}

std::unique_ptr<UI_QELSarnRoot> BuildDialog(const ViewDescription& top, qelui::vellam::SupplierInterface* supplier,
                                            qelui::ui::UI_Node* owner, SarnDialogWindow::ActionSender send)
{
    // The shared pointer made here ends up in the root as the only strong reference, which is why
    // resetting it there silences the window and the buttons at once.
    return DialogBuilder(std::make_shared<Sender>(std::move(send))).Build(top, supplier, owner);
}

}
