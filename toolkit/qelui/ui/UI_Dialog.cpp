// Dialogs: content, OK and Cancel, the response and the modal run in a nested event loop.
#include "toolkit/qelui/ui/UI_Dialog.h"

#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/qt/WindowHost.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qelui::ui {

// Builds a dialog window around one content node and turns button clicks, Enter, Escape and the
// closing of the window into a response. The default closing paths end in CloseWith, which stores
// the response and then either quits the nested event loop or, outside a modal run, hides the
// window. RunModal owns that loop and lends CloseWith the means to quit it through endModal_.
// Running dialogs are also listed, innermost last, so that CancelModalRuns can end them together.
UI_Dialog::UI_Dialog(vellam::SupplierInterface* supplier, const std::u16string& title, PointF position,
                     const PointF& size, bool centred, UI_Node* parent, bool closeBox, bool resizable, bool modal,
                     bool escapeCancels, uint32_t style, uint32_t flags, ContainerFactory containerFactory)
    : OS_Window(supplier, Kind::Dialog), escapeCancels_(escapeCancels)
{
    if (OS_Window* owner = parent ? parent->UI_GetWindow() : nullptr)
        SetOwner(owner);
    Build(position, size, centred, title, containerFactory);
}

UI_Dialog::UI_Dialog(vellam::SupplierInterface* supplier, const std::u16string& title, PointF position,
                     const PointF& size, bool centred, PlatformWindow parent, bool closeBox, bool resizable, bool modal,
                     bool escapeCancels, uint32_t style, uint32_t flags, ContainerFactory containerFactory)
    : OS_Window(supplier, Kind::Dialog), escapeCancels_(escapeCancels)
{
    // The parent is an untyped pointer, so the cast holds only if the caller passes a QWidget.
    if (parent)
        GetHost()->Attach(static_cast<QWidget*>(parent));
    Build(position, size, centred, title, containerFactory);
}

UI_Dialog::~UI_Dialog()
{
    if (endModal_)
        endModal_();
}

void UI_Dialog::Build(const PointF& position, const PointF& size, bool centred, const std::u16string& title,
                      const ContainerFactory& factory)
{
    container_ = factory ? factory() : UI_NodeP(new UI_SubView);
    if (!container_)
        container_ = new UI_SubView;
    ChildPushBack(container_);
    PointF at = position;
    if (centred) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // An available area 1920 wide starting at 0 puts a dialog 400 wide at x 760. Without a
            // primary screen the given position is used.
            at = PointF(static_cast<float>(area.x()) + (static_cast<float>(area.width()) - size.x) / 2,
                        static_cast<float>(area.y()) + (static_cast<float>(area.height()) - size.y) / 2);
        }
    }
    UI_SetLocalRectF(RectF(at.x, at.y, size.x, size.y));
    container_->UI_SetLocalRectF(RectF(0, 0, size.x, size.y));
    // The cast is unchecked, so a factory has to return a UI_SubView or a class derived from it.
    static_cast<UI_SubView*>(container_.get())->UI_SetLayoutBinding(kBindLeft | kBindTop | kBindRight | kBindBottom);
    UI_SetTitle(title);
}

void UI_Dialog::SetOkButton(controls::UI_Button* button)
{
    if (okButton_ && okButton_.get() != button)
        okButton_->SetDefaultButton(false);
    okButton_ = button;
    if (button)
        button->SetDefaultButton(true);
    if (button)
        button->NotifyWhenChanged([this, button, life = life_.Watched()](const controls::MessageT&) {
            // The lifetime is tested first, since reading okButton_ needs a living dialog. The
            // comparison silences a button that has been replaced, because its listener stays
            // connected.
            if (!life.expired() && okButton_.get() == button)
                DefaultCloseOk();
        });
}

void UI_Dialog::SetCancelButton(controls::UI_Button* button)
{
    cancelButton_ = button;
    if (button)
        button->NotifyWhenChanged([this, button, life = life_.Watched()](const controls::MessageT&) {
            if (!life.expired() && cancelButton_.get() == button)
                DefaultCloseCancel();
        });
}

namespace {

// Plain pointers, valid because RunModal holds a reference to its dialog for as long as the entry
// is here.
std::vector<UI_Dialog*> modalRuns;
bool modalRefused = false;

}

void UI_Dialog::CancelModalRuns(bool refuse)
{
    // Set before the loops are told to quit, so a RunModal called while they unwind is already
    // refused. CloseWith only asks each loop to quit; the entries leave the list later, as each
    // RunModal resumes.
    modalRefused = refuse;
    for (auto dialog = modalRuns.rbegin(); dialog != modalRuns.rend(); ++dialog)
        (*dialog)->CloseWith(kDialogResponse_Cancel);
}

int32_t UI_Dialog::RunModal()
{
    // A call during a run starts no second loop and returns the response so far, which is None
    // until something sets it.
    if (running_)
        return response_;
    if (modalRefused) {
        response_ = kDialogResponse_Cancel;
        return response_;
    }
    // Handlers run by the loop may drop the last outside reference to the dialog, and the code
    // after the loop still uses it.
    const UI_NodeP held = this;
    UI_NodeManager* manager = UI_NodeManager::Get();
    response_ = kDialogResponse_None;
    running_ = true;
    manager->PushModalWindow(this);
    UI_Show(true);
    UI_Activate();
    // As the window opens: a field that takes the keys has its text selected, so that typing replaces it.
    if (initialFocus_)
        initialFocus_->UI_GainKeyboardFocus(kFocusChange_Window);
    QEventLoop loop;
    // Refers to the local loop, so it has to be cleared before this method returns. A later
    // CloseWith then takes the hiding path.
    endModal_ = [&loop] { loop.quit(); };
    modalRuns.push_back(this);
    loop.exec();
    modalRuns.erase(std::find(modalRuns.begin(), modalRuns.end(), this));
    endModal_ = nullptr;
    manager->PopModalWindow(this);
    running_ = false;
    UI_Show(false);
    return response_;
}

void UI_Dialog::CloseWith(DialogResponse response)
{
    response_ = response;
    // In a modal run this only asks the loop to quit; RunModal hides the window once it has taken
    // the dialog off the modal windows.
    if (endModal_)
        endModal_();
    else
        UI_Show(false);
}

void UI_Dialog::DefaultCloseOk() { CloseWith(kDialogResponse_OK); }

void UI_Dialog::DefaultCloseCancel() { CloseWith(kDialogResponse_Cancel); }

void UI_Dialog::PressButton(controls::UI_Button* button)
{
    if (!button) {
        DefaultCloseOk();
        return;
    }
    // The button's own listeners store, check or connect before the dialog's closes it; a disabled one does nothing.
    const boost::intrusive_ptr<controls::UI_Button> held = button;
    if (held->UI_IsEnabledInTree() && held->UI_IsVisible())
        held->SimulateClick();
}

bool UI_Dialog::UI_DoKeyboardEvent(UI_Node* target, const KeyboardEvent& event)
{
    // The base class goes first: a key it reports as handled neither presses a button nor closes
    // the dialog.
    if (OS_Window::UI_DoKeyboardEvent(target, event))
        return true;
    // Releases and combinations such as Shift+Enter are left unhandled.
    if (event.GetAction() != kKeyboardAction_Down || event.GetModKey() != kModKey_None)
        return false;
    if (event.IsKey(kKey_Return) || event.IsKey(kKey_Enter)) {
        controls::UI_Button* focused = controls::UI_Button::GetFocusedPushButton(*this);
        // With the Cancel button focused, Enter clicks Cancel and not OK.
        PressButton(focused ? focused : okButton_.get());
        return true;
    }
    if (event.IsKey(kKey_Escape) && escapeCancels_) {
        DefaultCloseCancel();
        return true;
    }
    return false;
}

}
