// Controls: a view with a value that tells listeners of changes, plain or step by step.
#pragma once

#include "toolkit/qelcore/utility/Lifetime.h"
#include "toolkit/qelui/controls/ControlMessages.h"
#include "toolkit/qelui/controls/HoldWhileCalling.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <memory>
#include <vector>

namespace qelui::controls {

class UI_ControlView : public ui::UI_SubView {
public:
    UI_ControlView();
    ~UI_ControlView() override;

    static float DefaultTextSize();

    void SetDisabled(bool disabled) { UI_SetDisabled(disabled); }
    bool IsDisabled() const { return UI_IsDisabled(); }
    virtual void SetValueUnknown();
    bool IsValueUnknown() const { return valueUnknown_; }
    virtual void SetSuppressFocusDrawing(bool suppress) { suppressFocusDrawing_ = suppress; }
    bool GetSuppressFocusDrawing() const { return suppressFocusDrawing_; }

    // Listeners of plain changes, called in the order added with a ControlMessage.
    void NotifyWhenChanged(MessageFunction function);
    void SendControlValueChangeMessage();

protected:
    void ClearValueUnknown() { valueUnknown_ = false; }
    // The value changed: it is known, the control redraws and tells its listeners.
    void TellValueChanged();
    // Calls each listener with the message; a listener may delete the control meanwhile.
    static void Notify(const std::vector<MessageFunction>& listeners, const MessageT& message);
    // A listener of one of the control's own parts, which may outlive it: it does nothing once the control is gone.
    MessageFunction WhileAlive(MessageFunction function);

private:
    std::vector<MessageFunction> changed_;
    qelcore::utility::Lifetime life_;
    bool valueUnknown_ = false;
    bool suppressFocusDrawing_ = false;
};

class UI_InteractiveControlView : public UI_ControlView {
public:
    ~UI_InteractiveControlView() override;

    void NotifyWhenChangedInteractively(MessageFunction function);
    void BeginInteractiveChange();
    void ContinueInteractiveChange(uint8_t flags = 0);
    void FinishInteractiveChange();
    void CancelInteractiveChange();
    bool IsChangingInteractively() const { return changing_; }

private:
    void SendInteractive(InteractiveChange change, uint8_t flags);

    std::vector<MessageFunction> interactive_;
    bool changing_ = false;
};

// Entry points for tests that stand in for the user.
class UI_TestingSupport {
public:
    static void SendControlValueChangeMessage(UI_ControlView* control);
    static void SimulateContinueInteractiveChange(UI_InteractiveControlView* control, uint8_t flags);
};

}
