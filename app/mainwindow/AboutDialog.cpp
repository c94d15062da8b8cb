// The About dialog over the program's resources.
#include "app/mainwindow/AboutDialog.h"

#include "toolkit/kirn/uisupport/ErrorReporting.h"
#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelworkspace/workspace/TopLevelWindow.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

namespace pelisca {

namespace {

// Opens the toolkit's About dialog with the program's layout and gives its root node to the script
// part. RunAboutDialog creates the dialog, whose constructor does the filling in, and then runs it
// modally. The workspace may be null: the dialog then gets neither a draw supplier nor a window
// node.
qelui::ui::UI_Node* mainWindowNode(qelworkspace::workspace::Workspace* workspace)
{
    qelworkspace::workspace::TopLevelWindow* window = workspace ? workspace->GetMainTopLevelWindow() : nullptr;
    return window ? window->GetWindowNode() : nullptr;
}

}

AboutDialog::AboutDialog(const qelui::utility::ResourceManager& resources, qelworkspace::workspace::Workspace* workspace,
                         const ScriptPart& scriptPart)
    : QELAboutDlog(resources, "about_background", qelui::ui::PointF(14.0f, 5.0f), u"AboutLayout",
                   workspace ? workspace->GetDrawSupplier() : nullptr, mainWindowNode(workspace))
{
    qelui::ui::UI_Node* root = GetNodeForID("root");
    // Only the filling in is skipped; the dialog itself is still constructed and RunAboutDialog
    // goes on to show it.
    if (!root) {
        kirn::uisupport::ReportError(qelcore::config::Localizer::Get()->GetLocalizedString(
            "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion."));
        return;
    }
    // Calling an empty std::function would throw.
    if (scriptPart)
        scriptPart(root);
}

AboutDialog::~AboutDialog() = default;

void RunAboutDialog(const qelui::utility::ResourceManager& resources, qelworkspace::workspace::Workspace* workspace,
                    const AboutDialog::ScriptPart& scriptPart)
{
    // The pointer's reference keeps the dialog alive during the modal run.
    boost::intrusive_ptr<AboutDialog> dialog(new AboutDialog(resources, workspace, scriptPart));
    dialog->RunModal();
}

}
