// A dialog window: a content container, OK and Cancel buttons, a response and a modal run.
#pragma once

#include "toolkit/qelcore/utility/Lifetime.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <functional>

namespace qelui::controls {
class UI_Button;
}

namespace qelui::ui {

class UI_Dialog : public OS_Window {
public:
    using ContainerFactory = std::function<UI_NodeP()>;

    UI_Dialog(vellam::SupplierInterface* supplier, const std::u16string& title, PointF position, const PointF& size,
              bool centred, UI_Node* parent, bool closeBox, bool resizable, bool modal, bool escapeCancels,
              uint32_t style, uint32_t flags, ContainerFactory containerFactory = {});
    UI_Dialog(vellam::SupplierInterface* supplier, const std::u16string& title, PointF position, const PointF& size,
              bool centred, PlatformWindow parent, bool closeBox, bool resizable, bool modal, bool escapeCancels,
              uint32_t style, uint32_t flags, ContainerFactory containerFactory = {});
    ~UI_Dialog() override;

    // The node that holds the dialog's content.
    UI_Node* GetContainer() const { return container_.get(); }
    void SetOkButton(controls::UI_Button* button);
    void SetCancelButton(controls::UI_Button* button);
    void SetInitialFocus(UI_Node* node) { initialFocus_ = node; }

    // Shows the dialog and runs the event loop until it closes; returns the response.
    int32_t RunModal();
    bool IsRunningModal() const { return running_; }
    // Ends every dialog running modally with Cancel, innermost first; while `refuse` holds, RunModal answers
    // Cancel at once. The application calls it as its event loop ends, which a nested loop would hold up.
    static void CancelModalRuns(bool refuse);
    DialogResponse GetResponse() const { return response_; }
    void SetResponse(DialogResponse response) { response_ = response; }
    virtual void DefaultCloseOk();
    virtual void DefaultCloseCancel();

    // Closing the window cancels.
    void UI_DuringClose() override { DefaultCloseCancel(); }
    // Enter presses the push button that has the keys, else the OK button (closes with OK when there is none);
    // Escape closes with Cancel.
    bool UI_DoKeyboardEvent(UI_Node* target, const KeyboardEvent& event) override;

private:
    void Build(const PointF& position, const PointF& size, bool centred, const std::u16string& title,
               const ContainerFactory& factory);
    void CloseWith(DialogResponse response);
    // Clicks the button as the mouse would, when it can be clicked; without one closes with OK.
    void PressButton(controls::UI_Button* button);

    UI_NodeP container_;
    UI_NodeP initialFocus_;
    boost::intrusive_ptr<controls::UI_Button> okButton_;
    boost::intrusive_ptr<controls::UI_Button> cancelButton_;
    DialogResponse response_ = kDialogResponse_None;
    bool escapeCancels_;
    bool running_ = false;
    // Ends the running modal loop.
    std::function<void()> endModal_;
    // The buttons' listeners outlive the dialog when the buttons do.
    qelcore::utility::Lifetime life_;
};

}
