// qellua-run's --print-dialogs.
#include "tools/qellua_run/DialogPrinter.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qeltollusarn/UI_QELSarnRoot.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <cmath>
#include <cstdio>

namespace qellua_run {
namespace {

// Prints dialogs as they are shown: the toolkit calls the installed observer with a dialog's root,
// which writes one dialog line, then one line per named control. Sizes and positions are rounded
// to whole numbers.
long Rounded(float value) { return std::lround(value); }

void PrintDialog(const qeltollusarn::UI_QELSarnRoot& root)
{
    const qelui::ui::UI_NodeP top = root.GetTopNode();
    // A top node that is not an OS window has no title to give, so the dialog line then ends after
    // the height and a space.
    const auto* window = dynamic_cast<const qelui::ui::OS_Window*>(top.get());
    const qelui::ui::RectF frame = top->UI_GetLocalRectF();
    const std::string title = window ? qelcore::utility::UTF16to8(window->UI_GetTitle()) : std::string();
    std::printf("dialog %ld %ld %s\n", Rounded(frame.width), Rounded(frame.height), title.c_str());
    for (const qeltollusarn::NamedControl& control : root.GetNamedControls()) {
        const qelui::ui::RectF rect = control.node->UI_GetLocalRectF(true);
        std::printf("control %s %s %ld %ld %ld %ld\n", control.name.c_str(), control.className, Rounded(rect.left),
                    Rounded(rect.top), Rounded(rect.width), Rounded(rect.height));
    }
    // Output to a pipe is buffered, so without the flush a reader might not see the dialog while
    // it is still open.
    std::fflush(stdout);
}

}

void PrintShownDialogs() { qeltollusarn::SetDialogShownObserver(PrintDialog); }

}
