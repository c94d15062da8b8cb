// The dialog responder.
#include "toolkit/qelui/dialogs/DialogResponder.h"

namespace qelui::dialogs {

namespace {

// Holds one process-wide function, empty until SetDialogResponder fills it, which
// AskDialogResponder calls in a dialog's place; while it is empty, false comes back and the answer
// is left untouched.
DialogResponder& responder()
{
    static DialogResponder function;
    return function;
}

}

OS_NavigationDialog::~OS_NavigationDialog() = default;

void SetDialogResponder(DialogResponder function) { responder() = std::move(function); }

bool AskDialogResponder(const DialogRequest& request, DialogAnswer& answer)
{
    if (!responder())
        return false;
    // A copy: the responder may replace itself.
    const DialogResponder function = responder();
    answer = function(request);
    return true;
}

}
