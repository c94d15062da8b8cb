// The workspace's state as a property-list file, its layout printed, commands asked and activation broadcast.
#include "qellua/testing/WorkspaceDriver.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/workspacescript/WorkspaceScript.h"

#include <QApplication>
#include <QWidget>

#include <iostream>

namespace qellua::testing {

namespace {

// Null both without an application and when the application has no workspace; the callers treat
// the two alike.
qelworkspace::workspace::Workspace* ApplicationWorkspace()
{
    kirn::app::App* application = kirn::app::App::GetApp();
    return application ? application->GetWorkspace() : nullptr;
}

int PushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

// Panels come from their types' registered creators; false when the file is no layout.
int LoadWorkspace(lua_State* L)
{
    const std::string path = luaL_checkstring(L, 1);
    qelworkspace::workspace::Workspace* workspace = ApplicationWorkspace();
    qelcore::proplist::PropList state;
    std::string reason;
    // The steps stop at the first failure: no workspace, then an unreadable file, then a state the
    // workspace refuses. The reason text is dropped, and the script gets just the boolean.
    return PushBoolean(L, workspace && qelcore::proplist::utils::ReadPropListFile(path, state, reason) &&
                              workspace->LoadState(state, reason));
}

int SaveWorkspace(lua_State* L)
{
    const std::string path = luaL_checkstring(L, 1);
    qelworkspace::workspace::Workspace* workspace = ApplicationWorkspace();
    if (!workspace)
        return PushBoolean(L, false);
    qelcore::proplist::PropList state;
    // The state is collected before the file is opened for writing, so a workspace that cannot be
    // saved leaves an existing file as it was.
    if (!workspace->SaveState(state))
        return PushBoolean(L, false);
    try {
        // A write failure arrives as an exception and is turned into false here, so that it does
        // not travel through the Lua call.
        qelcore::proplist::utils::WritePropListFile(path, state);
    } catch (const qelcore::filesupport::FileException&) {
        return PushBoolean(L, false);
    }
    return PushBoolean(L, true);
}

int PrintWorkspace(lua_State*)
{
    // Without a workspace nothing is printed, and no error is raised.
    if (qelworkspace::workspace::Workspace* workspace = ApplicationWorkspace())
        toolkit::workspacescript::PrintWorkspaceLayout(*workspace, std::cout);
    std::cout.flush();
    return 0;
}

// Asks the command chain without performing anything: handled, enabled, checked and the display text.
int Command(lua_State* L)
{
    const int32_t commandId = qellua::ui::CheckInteger32(L, 1);
    bool enabled = false;
    bool checked = false;
    std::u16string text;
    // The chain fills the three variables by reference, so a command that nobody answers reports
    // their initial values: false, false, false and "".
    const bool handled =
        kirn::uisupport::CommandHandlerBase::CallCommandEnabledChain(commandId, enabled, checked, text);
    lua_pushboolean(L, handled ? 1 : 0);
    lua_pushboolean(L, enabled ? 1 : 0);
    lua_pushboolean(L, checked ? 1 : 0);
    const std::string utf8 = qelcore::utility::UTF16to8(text);
    // Pushed with its length, so the text does not depend on a closing zero. The four results
    // reach the script in the order handled, enabled, checked, text.
    lua_pushlstring(L, utf8.data(), utf8.size());
    return 4;
}

int Activate(lua_State* L)
{
    const lua_Integer status = luaL_checkinteger(L, 1);
    if (kirn::app::App* application = kirn::app::App::GetApp()) {
        // Only the exact kDeactivated value deactivates; any other integer is broadcast as an
        // activation.
        const auto message = status == kirn::app::AppActivationMessage::kDeactivated
                                 ? kirn::app::AppActivationMessage::kDeactivated
                                 : kirn::app::AppActivationMessage::kActivated;
        application->GetAppActivationNotifier().BroadcastMessage(kirn::app::AppActivationMessage(message));
    }
    return 0;
}

// Every shown window, its child windows (a panel's, a control's) included, asked to paint and painted at once.
int Paint(lua_State*)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        // update() merely queues a repaint, so the loop paints nothing yet and hidden widgets are
        // passed over.
        if (widget->isVisible())
            widget->update();
    }
    // With a null receiver this delivers the queued update requests of all objects now, so the
    // painting is done before the script goes on; processEvents then handles whatever else is
    // pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    return 0;
}

const luaL_Reg functions[] = {
    {"loadWorkspace", LoadWorkspace}, {"saveWorkspace", SaveWorkspace}, {"printWorkspace", PrintWorkspace},
    {"command", Command},             {"activate", Activate},           {"paint", Paint},
    {nullptr, nullptr},
};

}

void AddWorkspaceDriver(lua_State* L, int index)
{
    // Made absolute because each pushed function would shift a relative index: with 5 values on
    // the stack, -2 becomes 4. The index must be a stack position, not a pseudo-index.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, index, entry->name);
    }
}

}
