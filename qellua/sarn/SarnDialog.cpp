// The described modal dialog: load, parse, title, lay out and run; the standard actions.
#include "qellua/sarn/SarnDialog.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/UI_Dialog.h"
#include "toolkit/qelui/utility/OS_MonitorInfo.h"
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>

namespace qel::lua::sarn {
namespace {

// Runs a modal dialog built from a description file. RunDialog parses the file into root_, sets
// the title, calls InitDialog, solves the layout and then runs the dialog. Actions of the controls
// come back through the action handler to HandleActionCallback, and from there OnOK or OnCancel
// set result_ and close the dialog node. root_ is null until a parse has succeeded, so the methods
// that reach for the dialog node check it first.
qelui::vellam::SupplierInterface* SupplierOf(qelworkspace::workspace::Workspace* workspace)
{
    return workspace ? workspace->GetDrawSupplier() : nullptr;
}

qelui::ui::UI_NodeP MainWindowOf(qelworkspace::workspace::Workspace* workspace)
{
    qelworkspace::workspace::TopLevelWindow* window = workspace ? workspace->GetMainTopLevelWindow() : nullptr;
    return window ? window->GetWindowNode() : nullptr;
}

}

SarnDialog::SarnDialog(const qelui::ui::UI_NodeP&, const std::u16string& descriptionPath,
                       qelworkspace::workspace::Workspace* workspace)
    : UI_Sarn(SupplierOf(workspace), MainWindowOf(workspace)), descriptionPath_(descriptionPath)
{
}

SarnDialog::~SarnDialog() { ReleaseRoot(); }

// Both the destructor and RunDialog call this. Clearing the pointer keeps one root from being
// released twice.
void SarnDialog::ReleaseRoot()
{
    UI_Sarn::Release(root_);
    root_ = nullptr;
}

bool SarnDialog::RunDialog()
{
    try {
        // A repeated run drops the previous tree first. The tree is not released when a run ends,
        // so its nodes stay reachable until the next run or the destructor.
        ReleaseRoot();
        const std::string path = qelcore::utility::UTF16to8(descriptionPath_);
        std::ifstream description(std::filesystem::u8path(path), std::ios::in | std::ios::binary);
        if (!description) {
            qelcore::utility::WriteConsoleLogLine("dialog description " + path + ": cannot be read");
            return false;
        }
        SetDescriptionName(path);
        // The handler is in place before the parse. It makes a virtual call, so an override in a
        // derived class gets each action before the standard handling here.
        SetActionHandler([this](morvane::name_t action, const morvane::any_regular_t& value) {
            HandleActionCallback(action, value);
        });
        sheet_.reset();
        root_ = ParseSarnScript(description, sheet_, sheet_);
        description.close();
        // A description without a root or a layout holder ends the run before anything is shown.
        if (!root_ || !root_->GetLayoutHolder())
            return false;
        // The title and InitDialog come before the solve, so that what they change can count in
        // the dialog's size.
        ApplyTitle();
        InitDialog();
        Relayout();
        root_->RunModal();
        return true;
    } catch (const std::exception& error) {
        qelcore::utility::WriteConsoleLogLine("dialog " + qelcore::utility::UTF16to8(descriptionPath_) + ": " +
                                              error.what());
        return false;
    }
}

void SarnDialog::ApplyTitle()
{
    const boost::intrusive_ptr<qelui::ui::UI_Dialog> dialog = GetDialogNode();
    if (dialog && !title_.empty())
        dialog->UI_SetTitle(title_);
}

void SarnDialog::SetTitle(const std::u16string& title)
{
    title_ = title;
    // Before a run there is no dialog node: the title is only kept, and RunDialog applies it after
    // the parse.
    if (!root_ || title_.empty() || !GetDialogNode())
        return;
    ApplyTitle();
    Relayout();
}

// A dialog larger than the work area of its monitor is laid out again at the size that fits.
void SarnDialog::Relayout()
{
    qeltollusarn::SarnLayoutHolder* holder = root_ ? root_->GetLayoutHolder() : nullptr;
    if (!holder)
        return;
    morvane::LayoutSolver& solver = holder->GetSolver();
    const auto [width, height] = solver.Solve(0, 0, 0);
    const boost::intrusive_ptr<qelui::ui::UI_Dialog> dialog = GetDialogNode();
    qelcore::geom::Rect32 area;
    // Without a dialog node or a monitor rectangle there is no limit to compare with, and the
    // first solution stands.
    if (!dialog || !qelui::utility::OS_MonitorInfo(true).GetMonitorRectFromRect(
                       qelcore::geom::RoundOutwards(dialog->UI_GetLocalRectF(true)), area))
        return;
    // Each side is limited by itself: 1200 x 700 in an area of 1000 x 800 is solved again at 1000
    // x 700. The lower bound of 1 keeps an empty area from asking for a size of zero.
    if (width > area.width || height > area.height)
        solver.Resolve(0, std::max(std::min(width, area.width), 1), std::max(std::min(height, area.height), 1));
}

void SarnDialog::CloseDialog()
{
    const boost::intrusive_ptr<qelui::ui::UI_Dialog> dialog = GetDialogNode();
    if (!dialog)
        return;
    if (result_ == 1)
        dialog->DefaultCloseOk();
    else
        dialog->DefaultCloseCancel();
}

boost::intrusive_ptr<qelui::ui::UI_Dialog> SarnDialog::GetDialogNode() const
{
    if (!root_)
        return nullptr;
    // The cast gives null when the top node is some other kind of node, so callers test the
    // result.
    return dynamic_cast<qelui::ui::UI_Dialog*>(root_->GetTopNode().get());
}

boost::intrusive_ptr<qelui::ui::UI_Dialog> SarnDialog::GetLayoutParentDialog() const
{
    // The top view is the dialog window itself.
    if (!root_ || !root_->GetLayoutHolder())
        return nullptr;
    return GetDialogNode();
}

void SarnDialog::SetupControls()
{
    // Controls are initialised before they are connected, and the result of InitControls does not
    // stop the second step.
    InitControls();
    ConnectControls();
}

void SarnDialog::OnOK()
{
    // A refusal leaves the dialog open and result_ as it was.
    if (!ValidateAndCommit())
        return;
    // The result is set before the call because CloseDialog reads it to choose between the OK and
    // the Cancel way of closing.
    result_ = 1;
    CloseDialog();
}

void SarnDialog::OnCancel()
{
    result_ = 0;
    CloseDialog();
}

void SarnDialog::HandleActionCallback(morvane::name_t action, const morvane::any_regular_t&)
{
    // An exception from an overridden operation is logged and ends here, so it does not pass into
    // the toolkit code that sent the action. An action that throws before CloseDialog leaves the
    // dialog open.
    try {
        if (action == morvane::name_t("do_ok"))
            OnOK();
        else if (action == morvane::name_t("do_cancel"))
            OnCancel();
        else if (action == morvane::name_t("do_help"))
            OnHelp();
    } catch (const std::exception& error) {
        qelcore::utility::WriteConsoleLogLine(std::string("dialog action ") + action.c_str() + ": " + error.what());
    }
}

}
