// The program's About dialog: the toolkit's About dialog over the program's picture and layout, handed to the
// script that fills in its credits, version and notice.
#pragma once

#include "toolkit/qelui/dialogs/QELAboutDlog.h"

#include <functional>

namespace qelworkspace::workspace {
class Workspace;
}

namespace pelisca {

class AboutDialog : public qelui::dialogs::QELAboutDlog {
public:
    // Given the layout's node "root", the script part fills in the dialog.
    using ScriptPart = std::function<void(const qelui::ui::UI_NodeP& root)>;

    // Without the node "root" the script part is not called and the failed cast is reported.
    AboutDialog(const qelui::utility::ResourceManager& resources, qelworkspace::workspace::Workspace* workspace,
                const ScriptPart& scriptPart);
    ~AboutDialog() override;
};

// Shows the About dialog modally and releases it when it ends.
void RunAboutDialog(const qelui::utility::ResourceManager& resources, qelworkspace::workspace::Workspace* workspace,
                    const AboutDialog::ScriptPart& scriptPart);

}
