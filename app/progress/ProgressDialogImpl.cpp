// Progress dialogs behind the panels' progress monitors.
#include "app/progress/ProgressDialogImpl.h"

#include "panels/ProgressMonitors.h"
#include "panels/SubProgressMonitorImpl.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelui/ui/UI_ProgressDialog.h"
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"

namespace pelisca {

namespace {

// Shows a monitor's progress in a modal dialog and tells whether the user cancelled. The
// constructor builds the dialog and makes it modal, reports move its bar, and the destructor ends
// the modal state before giving up the dialog. Installing puts a factory for these dialogs behind
// the panels' monitors, and uninstalling sets an empty one.
constexpr char kCancelKey[] = "$$$/tavrel/app/Dialog/Cancel=Cancel";
constexpr uint32_t kMaximum = 1000000;

kirn::workspace::Workspace* mainWorkspace()
{
    kirn::app::App* app = kirn::app::App::GetApp();
    return app ? app->GetWorkspace() : nullptr;
}

}

// Without an app or a workspace the draw supplier and the owner window are null. Title and text
// become one line: "Opening" and "big.kvl" give "Opening big.kvl".
ProgressDialogImpl::ProgressDialogImpl(const std::u16string& title, const std::u16string& text)
{
    kirn::workspace::Workspace* workspace = mainWorkspace();
    qelworkspace::workspace::TopLevelWindow* main = workspace ? workspace->GetMainTopLevelWindow() : nullptr;
    dialog_ = new qelui::ui::UI_ProgressDialog(workspace ? workspace->GetDrawSupplier() : nullptr,
                                               title + u" " + text, u"", main ? main->GetWindowNode() : nullptr,
                                               false, true, false);
    dialog_->ClearDisplayFlag(qelui::ui::UI_ProgressDialog::kProgressDisplay_SecondText);
    dialog_->SetCancelText(qelcore::config::Localizer::Get()->GetLocalizedString(kCancelKey));
    dialog_->BeginModal();
}

ProgressDialogImpl::~ProgressDialogImpl()
{
    dialog_->EndModal();
    dialog_.reset();
}

void ProgressDialogImpl::reportProgress(double fraction)
{
    // The fraction is kept as reported; only the bar's number is converted, so 0.9999999 shows as
    // 999999 of kMaximum.
    current_ = fraction;
    dialog_->SetProgress(panels::progressMillionths(fraction), kMaximum, u"");
    dialog_->ModalDuring();
}

bool ProgressDialogImpl::isCanceled() { return dialog_->IsCancelled(); }

void installProgressDialogs()
{
    panels::setProgressMonitorFactory([](const std::u16string& title, const std::u16string& text) {
        return std::make_unique<ProgressDialogImpl>(title, text);
    });
}

void uninstallProgressDialogs() { panels::setProgressMonitorFactory({}); }

}
