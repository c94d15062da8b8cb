// The modal progress window of work that runs on the main thread: a message, a second text, a bar and Cancel.
#pragma once

#include "toolkit/qelui/ui/UI_Dialog.h"

#include <chrono>

namespace qelui::controls {
class UI_ProgressBar;
class UI_StaticText;
class UI_TextButton;
}

namespace qelui::ui {

// Unlike RunModal, the caller keeps running: BeginModal shows the window and blocks input to the others, the
// caller's work calls ModalDuring now and then to let the window paint and hear Cancel, and EndModal takes it down.
// While it is modal, timers and the idle tick call nothing. Cancel (the button, Escape, closing the window) only
// marks the dialog cancelled; the work asks IsCancelled and ends itself.
class UI_ProgressDialog : public UI_Dialog {
public:
    // Display flags, all set at construction.
    enum DisplayFlag : uint32_t {
        kProgressDisplay_SecondText = 1,  // a line for the second text under the message
    };

    // `indeterminate`: the bar shows work of unknown length until the first progress; `cancellable`: a Cancel
    // button (and Escape); `closeBox`: the window's close box cancels too.
    UI_ProgressDialog(vellam::SupplierInterface* supplier, const std::u16string& message,
                      const std::u16string& secondText, UI_Node* parent, bool indeterminate, bool cancellable,
                      bool closeBox);
    ~UI_ProgressDialog() override;

    void SetDisplayFlags(uint32_t flags);
    void ClearDisplayFlag(uint32_t flag) { SetDisplayFlags(displayFlags_ & ~flag); }
    uint32_t GetDisplayFlags() const { return displayFlags_; }
    void SetCancelText(const std::u16string& text);
    // The bar at value of maximum; a text that is not empty replaces the second text.
    void SetProgress(uint32_t value, uint32_t maximum, const std::u16string& text);
    uint32_t GetProgressValue() const;
    uint32_t GetProgressMaximum() const;
    controls::UI_TextButton* GetCancelButton() const { return cancel_.get(); }

    virtual void BeginModal();
    // Serves pending painting and input (at most about every 15 ms), never the loop's sockets.
    virtual void ModalDuring();
    virtual void EndModal();
    bool IsModal() const { return modal_; }
    bool IsCancelled() const { return cancelled_; }

    void DefaultCloseOk() override {}
    void DefaultCloseCancel() override;

private:
    void Layout();

    boost::intrusive_ptr<controls::UI_StaticText> message_;
    boost::intrusive_ptr<controls::UI_StaticText> secondText_;
    boost::intrusive_ptr<controls::UI_ProgressBar> bar_;
    boost::intrusive_ptr<controls::UI_TextButton> cancel_;
    uint32_t displayFlags_ = kProgressDisplay_SecondText;
    bool cancellable_;
    bool closeBox_;
    bool modal_ = false;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point lastPump_;
};

}
