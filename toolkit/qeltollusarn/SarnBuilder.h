// Described dialogs made: a window with a toolkit control per control view, and the layout tree over them.
#pragma once

#include "toolkit/qeltollusarn/SarnDescription.h"
#include "toolkit/qeltollusarn/UI_QELSarnRoot.h"

namespace qeltollusarn {

// The top view is a read description's dialog element; actions go to send while the root lives.
std::unique_ptr<UI_QELSarnRoot> BuildDialog(const ViewDescription& top, qelui::vellam::SupplierInterface* supplier,
                                            qelui::ui::UI_Node* owner, SarnDialogWindow::ActionSender send);

}
