// Control views, interactive changes, control messages and the testing entry points.
#include "toolkit/qelui/controls/UI_ControlView.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qelui::controls {

// Carries value changes from controls to their listeners. Plain and interactive changes have
// separate listener lists, but both are sent through Notify while the control is held for the
// length of the call. The interactive steps also set the flag that IsChangingInteractively reads.
// No step checks that a change is under way, so callers keep the order themselves: begin, any
// number of continues, then finish or cancel.
MessageT::~MessageT() = default;

ControlMessage::ControlMessage(UI_ControlView* control) : MessageT(control), control_(control) {}

ControlMessage::~ControlMessage() = default;

InteractiveChangeMessage::~InteractiveChangeMessage() = default;

UI_PictureSupplyMessage::~UI_PictureSupplyMessage() = default;

UI_ControlView::UI_ControlView() { UI_SetWantsKeyboardFocus(true); }

UI_ControlView::~UI_ControlView() = default;

float UI_ControlView::DefaultTextSize() { return ui::GetFontSize(ui::kFont_MainSmall); }

void UI_ControlView::SetValueUnknown()
{
    valueUnknown_ = true;
    UI_Invalidate();
}

void UI_ControlView::NotifyWhenChanged(MessageFunction function)
{
    // An empty function is dropped here, so Notify can call each entry without a check.
    if (function)
        changed_.push_back(std::move(function));
}

void UI_ControlView::Notify(const std::vector<MessageFunction>& listeners, const MessageT& message)
{
    // While callbacks are disabled the message is dropped, not queued for later.
    if (!ui::UI_NodeManager::Get()->AreCallbacksEnabled())
        return;
    // Copies: a listener may delete the control, and with it the list.
    const std::vector<MessageFunction> held = listeners;
    for (const MessageFunction& listener : held)
        listener(message);
}

void UI_ControlView::TellValueChanged()
{
    // Cleared before the listeners run, so one that asks IsValueUnknown already gets false.
    valueUnknown_ = false;
    UI_Invalidate();
    SendControlValueChangeMessage();
}

MessageFunction UI_ControlView::WhileAlive(MessageFunction function)
{
    // The wrapper keeps a watch on life_ and tests that first, so the test itself never touches a
    // control that is gone.
    return [life = life_.Watched(), function = std::move(function)](const MessageT& message) {
        if (!life.expired())
            function(message);
    };
}

void UI_ControlView::SendControlValueChangeMessage()
{
    const HoldWhileCalling held(this);
    Notify(changed_, ControlMessage(this));
}

UI_InteractiveControlView::~UI_InteractiveControlView() = default;

void UI_InteractiveControlView::NotifyWhenChangedInteractively(MessageFunction function)
{
    if (function)
        interactive_.push_back(std::move(function));
}

void UI_InteractiveControlView::SendInteractive(InteractiveChange change, uint8_t flags)
{
    const HoldWhileCalling held(this);
    Notify(interactive_, InteractiveChangeMessage(this, change, flags));
}

void UI_InteractiveControlView::BeginInteractiveChange()
{
    changing_ = true;
    SendInteractive(kInteractiveChange_Begin, 0);
}

void UI_InteractiveControlView::ContinueInteractiveChange(uint8_t flags) { SendInteractive(kInteractiveChange_Continue, flags); }

void UI_InteractiveControlView::FinishInteractiveChange()
{
    // The flag drops before the message goes out: a listener of the finish already sees
    // IsChangingInteractively as false, and may begin a new change.
    changing_ = false;
    SendInteractive(kInteractiveChange_Finish, 0);
}

void UI_InteractiveControlView::CancelInteractiveChange()
{
    changing_ = false;
    SendInteractive(kInteractiveChange_Cancel, 0);
}

void UI_TestingSupport::SendControlValueChangeMessage(UI_ControlView* control)
{
    if (control)
        control->SendControlValueChangeMessage();
}

void UI_TestingSupport::SimulateContinueInteractiveChange(UI_InteractiveControlView* control, uint8_t flags)
{
    if (control)
        control->ContinueInteractiveChange(flags);
}

}
