// Progress dialogs: modal while the caller works, pumped by the caller, cancelled by the user.
#include "toolkit/qelui/ui/UI_ProgressDialog.h"

#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_ProgressBar.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace qelui::ui {

namespace {

// Shows the progress of work that runs on the same thread as the window. The work calls
// BeginModal, then ModalDuring repeatedly so that events are served, then EndModal; modal_ guards
// all three against calls out of turn. In between, the dialog is on the manager's modal stack and
// timer calls are suspended, and both must be undone exactly once. Layout places the rows from the
// constants below and sizes the window to fit.
constexpr float kWidth = 380;
constexpr float kMargin = 16;
constexpr float kTextHeight = 18;
constexpr float kBarHeight = 16;
constexpr float kButtonWidth = 90;
constexpr float kButtonHeight = 26;
constexpr auto kPumpInterval = std::chrono::milliseconds(15);

}

// The height of 120 is provisional: the Layout call at the end replaces it with the height of the
// rows shown.
UI_ProgressDialog::UI_ProgressDialog(vellam::SupplierInterface* supplier, const std::u16string& message,
                                     const std::u16string& secondText, UI_Node* parent, bool indeterminate,
                                     bool cancellable, bool closeBox)
    : UI_Dialog(supplier, message, PointF(0, 0), PointF(kWidth, 120), true, parent, closeBox, false, true,
                cancellable, 0, 0),
      message_(new controls::UI_StaticText), secondText_(new controls::UI_StaticText),
      bar_(new controls::UI_ProgressBar), cancel_(new controls::UI_TextButton), cancellable_(cancellable),
      closeBox_(closeBox)
{
    message_->SetValue(message);
    secondText_->SetValue(secondText);
    cancel_->SetLabelText(u"Cancel");
    if (indeterminate)
        bar_->SetValueUnknown();
    UI_Node* container = GetContainer();
    container->ChildPushBack(message_);
    container->ChildPushBack(secondText_);
    container->ChildPushBack(bar_);
    container->ChildPushBack(cancel_);
    SetCancelButton(cancel_.get());
    Layout();
}

// Work that leaves early, say by an exception, would otherwise leave timer calls suspended and the
// window on the modal stack.
UI_ProgressDialog::~UI_ProgressDialog() { EndModal(); }

void UI_ProgressDialog::SetDisplayFlags(uint32_t flags)
{
    displayFlags_ = flags;
    Layout();
}

void UI_ProgressDialog::SetCancelText(const std::u16string& text) { cancel_->SetLabelText(text); }

void UI_ProgressDialog::SetProgress(uint32_t value, uint32_t maximum, const std::u16string& text)
{
    bar_->SetProgress(value, maximum);
    // An empty text leaves the previous second text in place, so callers can move the bar alone.
    if (!text.empty())
        secondText_->SetValue(text);
}

uint32_t UI_ProgressDialog::GetProgressValue() const { return bar_->GetAmount(); }

uint32_t UI_ProgressDialog::GetProgressMaximum() const { return bar_->GetTotal(); }

// From the top: the message, the second text when shown, the bar, then Cancel at the right.
void UI_ProgressDialog::Layout()
{
    const bool second = (displayFlags_ & kProgressDisplay_SecondText) != 0;
    const float inner = kWidth - 2 * kMargin;
    float y = kMargin;
    message_->UI_SetLocalRectF(RectF(kMargin, y, inner, kTextHeight));
    y += kTextHeight + 4;
    secondText_->UI_Show(second);
    if (second) {
        secondText_->UI_SetLocalRectF(RectF(kMargin, y, inner, kTextHeight));
        y += kTextHeight + 4;
    }
    bar_->UI_SetLocalRectF(RectF(kMargin, y + 4, inner, kBarHeight));
    y += kBarHeight + 16;
    cancel_->UI_Show(cancellable_);
    cancel_->UI_SetLocalRectF(RectF(kWidth - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight));
    // With the second text and Cancel, y runs 16, 38, 60, 92 and the height is 92 + 26 + 16 = 134;
    // without the second text it is 112.
    const float height = y + (cancellable_ ? kButtonHeight : 0) + kMargin;
    // Left and top are carried over, so a change of display flags resizes the window without
    // moving it.
    const RectF frame = UI_GetLocalRectF(true);
    UI_SetLocalRectF(RectF(frame.left, frame.top, kWidth, height));
    GetContainer()->UI_SetLocalRectF(RectF(0, 0, kWidth, height));
}

void UI_ProgressDialog::BeginModal()
{
    if (modal_)
        return;
    modal_ = true;
    // Clears the mark of an earlier run, so the same dialog can be shown again.
    cancelled_ = false;
    UI_NodeManager* manager = UI_NodeManager::Get();
    manager->SuspendTimerCalls();
    manager->PushModalWindow(this);
    UI_Show(true);
    UI_Activate();
    // Back to the clock's epoch, so the pump below is not held off by one from a previous run.
    lastPump_ = {};
    ModalDuring();
}

void UI_ProgressDialog::ModalDuring()
{
    if (!modal_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump_ < kPumpInterval)
        return;
    // Stamped before events are served, so a handler that calls ModalDuring again within 15 ms
    // returns at once.
    lastPump_ = now;
    // An event handler may release the last outside reference; this one keeps the dialog alive
    // until processEvents returns.
    const UI_NodeP held = this;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

void UI_ProgressDialog::EndModal()
{
    if (!modal_)
        return;
    // Cleared first, so a repeated call, such as the destructor's, does not resume timer calls a
    // second time.
    modal_ = false;
    UI_NodeManager* manager = UI_NodeManager::Get();
    manager->PopModalWindow(this);
    manager->ResumeTimerCalls();
    UI_Show(false);
}

void UI_ProgressDialog::DefaultCloseCancel()
{
    // With neither a Cancel button nor a close box, the request is ignored and the work runs on.
    if (cancellable_ || closeBox_)
        cancelled_ = true;
}

}
