// The constructors of script dialogs, popup windows and timecode hot texts.
#include "qellua/controls/OwnControlConstructors.h"

#include "qellua/ValueConverters.h"
#include "qellua/controls/LuaDialog.h"
#include "qellua/controls/LuaPopupWindow.h"
#include "qellua/controls/UI_HotTextTimecode.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/SupplierProxy.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"

namespace qellua::ui {

namespace {

using qelui::ui::PointF;
using qelui::ui::UI_NodeP;

// The window style and flags every script dialog is made with.
constexpr uint32_t kDialogStyle = 0x86c00080u;
constexpr uint32_t kDialogFlags = 1;

// The platform window of the workspace's main window; null when there is none.
qelui::ui::PlatformWindow MainPlatformWindow()
{
    // Each link may be missing, and a null is carried through to the end instead of being
    // followed.
    kirn::app::App* app = kirn::app::App::GetApp();
    kirn::workspace::Workspace* workspace = app ? app->GetWorkspace() : nullptr;
    qelworkspace::workspace::TopLevelWindow* window = workspace ? workspace->GetMainTopLevelWindow() : nullptr;
    qelui::ui::OS_Window* node = window ? window->GetWindowNode() : nullptr;
    return node ? node->GetPlatformWindow(false) : nullptr;
}

// Returns the result count for Lua: 1 with the wrapper pushed, 0 when the factory made none.
int PushControl(lua_State* L, const UI_NodeP& control) { return LuaControlWrapperFactory(control, L) ? 1 : 0; }

}

int NewDialog(lua_State* L)
{
    qelui::vellam::SupplierInterface* supplier = *vellam::CheckSupplierProxy(L, 1);
    const std::u16string title = CheckText(L, 2);
    PointF position(0, 0);
    PointF size(0, 0);
    // Position and size are both required: a value that is not a table, or lacks x or y, raises an
    // error before a dialog exists.
    vellam::GetPointF32FromLua(L, 3, position);
    vellam::GetPointF32FromLua(L, 4, size);
    // True for an explicit nil only. An absent fifth argument is a different type to Lua and goes
    // on to the control lookup below.
    if (lua_isnil(L, 5)) {
        // Both branches make the dialog uncentred, with a close box, not resizable, modal and
        // cancelled by Escape. The type of the parent argument selects the constructor.
        return PushControl(L, UI_NodeP(new LuaDialog(supplier, title, position, size, false, MainPlatformWindow(),
                                                     true, false, true, true, kDialogStyle, kDialogFlags)));
    }
    LuaControlWrapperBase* parentWrapper = GetControlUserData(L, 5);
    // Held in a local so that the parent outlives the construction; a released control gives a
    // null parent node.
    const UI_NodeP parent = parentWrapper ? parentWrapper->GetNode() : UI_NodeP();
    return PushControl(L, UI_NodeP(new LuaDialog(supplier, title, position, size, false, parent.get(), true, false,
                                                 true, true, kDialogStyle, kDialogFlags)));
}

int NewPopupWindow(lua_State* L)
{
    qelui::vellam::SupplierInterface* supplier = *vellam::CheckSupplierProxy(L, 1);
    const bool flag = OptBoolean(L, 2, false);
    // Owned from the start, since the window is used once more before a script wrapper can hold
    // it.
    const boost::intrusive_ptr<LuaPopupWindow> window(new LuaPopupWindow(L, supplier, flag));
    // A starting rectangle of 100 by 100 at the origin, set before the script gets the window.
    window->UI_SetGlobalStructureRect(qelcore::geom::Rect32(0, 0, 100, 100));
    return PushControl(L, window);
}

// Starts at value 0 with the default range; until a script sets conversions, the number control's
// own formatting and parsing apply.
int NewHotTextTimecode(lua_State* L) { return PushControl(L, UI_NodeP(new controls::UI_HotTextTimecode())); }

}
