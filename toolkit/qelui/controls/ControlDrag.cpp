// The drag capture of painted controls.
#include "toolkit/qelui/controls/ControlDrag.h"

#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qelui::controls {

DragTarget::~DragTarget() = default;

bool PointerValueDrag::PressStartsDrag(const ui::MouseEvent& event)
{
    if (event.GetAction() != ui::kMouseAction_Down || event.GetButton() != ui::kMouseButton_Left)
        return false;
    UI_InteractiveControlView& control = DraggedControl();
    // The calls below can run code outside this class; the hold keeps the control alive until they
    // have returned.
    const HoldWhileCalling held(&control);
    // Must be read before DragMoved takes the value at the press, or a cancel would restore the
    // pressed value instead of the earlier one.
    start_ = DraggedValue();
    control.BeginInteractiveChange();
    ControlDrag::Begin(&control, this, event);
    // The press counts as the first move, so a click without any movement already sets the value.
    DragMoved(event);
    return true;
}

void PointerValueDrag::DragMoved(const ui::MouseEvent& event)
{
    if (SetDraggedValue(ValueAtPoint(event.GetPosition())))
        DraggedControl().ContinueInteractiveChange();
}

// The release position is not read: the value stays where the last move, or the press, put it.
void PointerValueDrag::DragReleased(const ui::MouseEvent& event) { DraggedControl().FinishInteractiveChange(); }

void PointerValueDrag::DragCancelled()
{
    SetDraggedValue(start_);
    DraggedControl().CancelInteractiveChange();
}

ControlDrag::ControlDrag(ui::UI_Node* node, DragTarget* target, const ui::MouseEvent& start)
    : InputCapture(node, start), target_(target)
{
}

ControlDrag::~ControlDrag() = default;

void ControlDrag::Begin(ui::UI_Node* node, DragTarget* target, const ui::MouseEvent& start)
{
    ui::UI_NodeManager::Get()->BeginInputCapture(new ControlDrag(node, target, start));
}

bool ControlDrag::IsDragging(const ui::UI_Node* node)
{
    // Without a running capture, or with one of another kind, the cast gives null and the answer
    // is false.
    const auto* drag = dynamic_cast<ControlDrag*>(ui::UI_NodeManager::Get()->GetInputCapture());
    return drag && drag->GetCaptureNode() == node;
}

bool ControlDrag::UI_DoMouseEvent(ui::MouseEvent& event)
{
    switch (event.GetAction()) {
    case ui::kMouseAction_Move:
        target_->DragMoved(event);
        return true;
    case ui::kMouseAction_Up:
        target_->DragReleased(event);
        return true;
    default:
        return true;
    }
}

bool ControlDrag::UI_DoKeyboardEvent(const ui::KeyboardEvent& event)
{
    // Ending with true marks the capture as cancelled; the target hears of it through
    // UI_CaptureEnd, not from here. Other keys are swallowed during the drag.
    if (event.GetAction() == ui::kKeyboardAction_Down && event.IsKey(ui::kKey_Escape))
        ui::UI_NodeManager::Get()->EndInputCapture(true);
    return true;
}

void ControlDrag::UI_CaptureEnd()
{
    // A drag that ended by release has already been told through DragReleased, so only a cancel is
    // passed on.
    if (HasBeenCancelled())
        target_->DragCancelled();
}

}
