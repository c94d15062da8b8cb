// Probe runs' readings of what the program shows and of the runs it holds.
#include "app/testing/ProbeFunctions.h"

#include "qellua/testing/LuaFields.h"
#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/DrawnStrings.h"
#include "qellua/ui/LuaControlWrapperBase.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/WrapperFactory.h"

#include "qeltexteditor/UI_TextEditor.h"
#include "telemetry/database/RunList.h"
#include "toolkit/kirn/app/App.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/qt/MainWindowView.h"
#include "toolkit/kirn/workspace/Workspace.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace pelisca::testing {

namespace {

using qellua::testing::SetBooleanField;
using qellua::testing::SetNumberField;
using qellua::testing::SetStringField;
using qelui::ui::UI_Node;

// Gives test scripts functions that read the program's windows, drawn text, tool tips, menus and
// open runs, and one that resizes the client area. Functions about a control take its node from
// argument 1; those about the main window go from the application through its workspace to the
// window and its view, and any of these may be null. A missing object gives an empty answer, no
// result or false, while an unsuitable number or string argument raises a Lua error. Drawn strings
// are governed by the recording switch, which scripts set through a function of its own.
UI_Node* NodeOf(lua_State* L, int index)
{
    qellua::ui::LuaControlWrapperBase* wrapper = qellua::ui::GetControlUserData(L, index);
    return wrapper ? wrapper->GetNode().get() : nullptr;
}

qelworkspace::workspace::Workspace* ApplicationWorkspace()
{
    kirn::app::App* application = kirn::app::App::GetApp();
    return application ? application->GetWorkspace() : nullptr;
}

qelworkspace::workspace::TopLevelWindow* MainWindow()
{
    qelworkspace::workspace::Workspace* workspace = ApplicationWorkspace();
    return workspace ? workspace->GetMainTopLevelWindow() : nullptr;
}

// Null also when the main window's view is of another class, so callers need to test only this one
// pointer.
qelworkspace::qt::MainWindowView* MainView()
{
    qelworkspace::workspace::TopLevelWindow* window = MainWindow();
    return window ? dynamic_cast<qelworkspace::qt::MainWindowView*>(window->GetView()) : nullptr;
}

// The first node of the subtree with the id, in tree order.
UI_Node* FindById(UI_Node& root, const std::string& id)
{
    // A stack of its own replaces recursion. Children are pushed last to first so that the first
    // one is taken next: a root with children A and B, where A holds C, is visited as root, A, C,
    // B.
    std::vector<UI_Node*> pending{&root};
    while (!pending.empty()) {
        UI_Node* node = pending.back();
        pending.pop_back();
        if (node->UI_GetNodeID() == id)
            return node;
        for (auto child = node->ChildEnd(); child != node->ChildBegin();)
            pending.push_back((--child)->get());
    }
    return nullptr;
}

// The node's id, else its nearest ancestor's, else "-".
std::string IdOf(const UI_Node* node)
{
    for (; node; node = node->UI_GetParentNode()) {
        if (!node->UI_GetNodeID().empty())
            return node->UI_GetNodeID();
    }
    return "-";
}

void PushString(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// Nil, false or no argument turns the recording off; any other value turns it on, the number 0
// included.
int RecordDrawing(lua_State* L)
{
    qellua::ui::drawn::SetRecording(lua_toboolean(L, 1) != 0);
    return 0;
}

int DrawnStrings(lua_State* L)
{
    const UI_Node* root = NodeOf(L, 1);
    lua_newtable(L);
    // A missing node still gives a table, so a script can loop over the answer without testing it
    // for nil.
    if (!root)
        return 1;
    int index = 0;
    for (const qellua::ui::drawn::DrawnString& drawn : qellua::ui::drawn::DrawnUnder(*root)) {
        lua_createtable(L, 0, 2);
        SetStringField(L, "id", IdOf(drawn.node));
        SetStringField(L, "text", drawn.text);
        // Takes the finished entry off the stack and stores it in the list beneath, counting from
        // 1 as Lua lists do.
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// Leaves one table on the stack, the id and the list of lines, which the caller stores in its own
// list.
void PushEditorLines(lua_State* L, qeltexteditor::UI_TextEditor& editor)
{
    lua_createtable(L, 0, 2);
    SetStringField(L, "id", IdOf(&editor));
    const int32_t count = editor.GetLineCount();
    // The count serves only as a size hint here, held at 0 or above; with a count of 0 or less the
    // loop adds no lines.
    lua_createtable(L, count > 0 ? count : 0, 0);
    for (int32_t line = 0; line < count; ++line) {
        std::string text = editor.GetLine(line);
        // Drops the line end in whatever form it has, so "abc\r\n" and "abc\n" both give "abc" and
        // a blank line gives an empty string.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        PushString(L, text);
        // The editor counts its lines from 0 and the Lua list from 1.
        lua_rawseti(L, -2, line + 1);
    }
    lua_setfield(L, -2, "lines");
}

// Walks the tree in the same order as FindById, but lists all the editors it meets instead of
// stopping at the first match.
int EditorLines(lua_State* L)
{
    UI_Node* root = NodeOf(L, 1);
    lua_newtable(L);
    int index = 0;
    std::vector<UI_Node*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        UI_Node* node = pending.back();
        pending.pop_back();
        // Skipping here also leaves out the node's children, so an editor inside a hidden parent
        // is not listed.
        if (!node->UI_IsShown())
            continue;
        if (auto* editor = dynamic_cast<qeltexteditor::UI_TextEditor*>(node)) {
            PushEditorLines(L, *editor);
            lua_rawseti(L, -2, ++index);
        }
        for (auto child = node->ChildEnd(); child != node->ChildBegin();)
            pending.push_back((--child)->get());
    }
    return 1;
}

int ToolTipAt(lua_State* L)
{
    UI_Node* root = NodeOf(L, 1);
    const qelui::ui::PointF point(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)));
    const UI_Node* owner = root ? root->UI_FindToolTipOwnerAt(point) : nullptr;
    // A point without an owner and an owner with an empty tip give the same empty string.
    PushString(L, owner ? qelcore::utility::UTF16to8(owner->UI_GetToolTip()) : std::string());
    return 1;
}

// The shown window of the tool-tip kind, whoever made it; null when none shows.
QWidget* ShownToolTipWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The whole window type is compared, because Qt::ToolTip shares bits with other types such
        // as Qt::Popup and a bit test would match those too.
        if (widget->windowType() == Qt::ToolTip && widget->isVisible())
            return widget;
    }
    return nullptr;
}

int ShownToolTip(lua_State* L)
{
    UI_Node* node = NodeOf(L, 1);
    const char* picture = luaL_optstring(L, 2, nullptr);
    QWidget* tip = ShownToolTipWindow();
    qelui::ui::OS_Window* window = node ? node->UI_GetWindow() : nullptr;
    auto* widget = window ? static_cast<QWidget*>(window->GetPlatformWindow()) : nullptr;
    // No result, so nil in the script, when no tip shows or the node is in no window.
    if (!tip || !widget)
        return 0;
    // The tip's corner goes from the screen to the window's widget, then through the toolkit's
    // window to the node. Left and top thus count from the node's own corner: a tip just below a
    // node 24 high, with left edges in line, reads 0 and 24.
    const QRect frame = tip->frameGeometry();
    const QPoint inWindow = widget->mapFromGlobal(frame.topLeft());
    const qelui::ui::PointF corner = node->UI_GlobalToLocalF(
        window->UI_LocalToGlobalF(qelui::ui::PointF(static_cast<float>(inWindow.x()), static_cast<float>(inWindow.y()))));
    // Qt's own tool tip is a QLabel, whose text can be read; a tip window of another class gives
    // an empty text.
    const auto* label = qobject_cast<const QLabel*>(tip);
    const QScreen* screen = tip->screen();
    lua_createtable(L, 0, 7);
    SetStringField(L, "text", label ? label->text().toStdString() : std::string());
    SetNumberField(L, "left", corner.x);
    SetNumberField(L, "top", corner.y);
    SetNumberField(L, "width", frame.width());
    SetNumberField(L, "height", frame.height());
    SetBooleanField(L, "onScreen", screen && screen->geometry().contains(frame));
    // True when the window is no smaller than the size it asks for: a hint of 120 by 20 passes at
    // 120 by 20 and fails at 119 by 20.
    SetBooleanField(L, "wholeText", frame.width() >= tip->sizeHint().width() && frame.height() >= tip->sizeHint().height());
    // The field exists only when a path was given, and is false when the picture could not be
    // written.
    if (picture)
        SetBooleanField(L, "grabbed", tip->grab().save(QString::fromUtf8(picture), "PNG"));
    return 1;
}

// The main window's tree, then the panels' trees, those shown first, each in tree order.
int FindNode(lua_State* L)
{
    const std::string id = luaL_checkstring(L, 1);
    qelworkspace::workspace::TopLevelWindow* window = MainWindow();
    UI_Node* found = window ? FindById(*window->GetWindowNode(), id) : nullptr;
    std::vector<qelworkspace::workspace::TabPanel*> panels;
    if (qelworkspace::workspace::Workspace* workspace = ApplicationWorkspace())
        panels = workspace->GetTabPanels();
    // The stable form keeps the workspace's order within the shown and within the hidden panels,
    // so an id found in two shown panels gives the earlier one.
    std::stable_partition(panels.begin(), panels.end(), [](const UI_Node* panel) { return panel->UI_IsVisible(); });
    // The panels are searched only when the main window's tree did not have the id.
    for (auto panel = panels.begin(); !found && panel != panels.end(); ++panel)
        found = FindById(**panel, id);
    // The script gets nil both when no node has the id and when the factory makes no wrapper for
    // it.
    return found && qellua::ui::LuaControlWrapperFactory(qelui::ui::UI_NodeP(found), L) ? 1 : 0;
}

// Through the widget of the node's window, which lies in the client area's widget or is it.
int ClientRect(lua_State* L)
{
    const UI_Node* node = NodeOf(L, 1);
    qelworkspace::qt::MainWindowView* view = MainView();
    if (!node || !view || !node->UI_IsVisible())
        return 0;
    // The platform widget belongs to the window at the top of the tree, so the climb goes on until
    // no parent is left; a top that is not an OS_Window gives no result.
    const UI_Node* root = node;
    while (root->UI_GetParentNode())
        root = root->UI_GetParentNode();
    const auto* window = dynamic_cast<const qelui::ui::OS_Window*>(root);
    auto* widget = window ? static_cast<QWidget*>(window->GetPlatformWindow()) : nullptr;
    QWidget* client = view->ClientArea();
    // Qt's mapTo needs the target to be the widget's ancestor or the widget itself. A node in
    // another top-level window, such as a floating one, therefore gives no result.
    if (!widget || !client || (widget != client && !client->isAncestorOf(widget)))
        return 0;
    const qelui::ui::RectF rect = node->UI_LocalToGlobalF(node->UI_GetLocalRectF());
    const QPointF topLeft = widget->mapTo(client, QPointF(rect.left, rect.top));
    // Pushed as four separate results: left, top, width, height. Only the corner is mapped; the
    // size stays as the node's window gives it.
    for (const double value : {topLeft.x(), topLeft.y(), static_cast<double>(rect.width), static_cast<double>(rect.height)})
        lua_pushnumber(L, value);
    return 4;
}

int ResizeClient(lua_State* L)
{
    const int32_t width = qellua::ui::CheckInteger32(L, 1);
    const int32_t height = qellua::ui::CheckInteger32(L, 2);
    // Both ranges are checked before the view is used, so a wrong size raises an error even
    // without a main window, and 0 is refused.
    luaL_argcheck(L, width >= 1 && width <= 10000, 1, "a width from 1 to 10000");
    luaL_argcheck(L, height >= 1 && height <= 10000, 2, "a height from 1 to 10000");
    qelworkspace::qt::MainWindowView* view = MainView();
    if (view) {
        view->ResizeClient(width, height);
        // Handles the events waiting after the resize before the script goes on, so that its next
        // reading does not come ahead of them.
        QCoreApplication::processEvents();
    }
    lua_pushboolean(L, view ? 1 : 0);
    return 1;
}

// The items of the popup menu in front, its open submenu rather than the menu it came from.
int ShownMenu(lua_State* L)
{
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return 0;
    const QList<QAction*> actions = menu->actions();
    lua_createtable(L, static_cast<int>(actions.size()), 0);
    int index = 0;
    for (const QAction* action : actions) {
        lua_createtable(L, 0, 4);
        // A separator is told by its empty text; other texts come as they were set, with the
        // ampersand of a mnemonic included.
        SetStringField(L, "text", action->isSeparator() ? std::string() : action->text().toStdString());
        lua_pushboolean(L, action->isEnabled() ? 1 : 0);
        lua_setfield(L, -2, "enabled");
        // With no item highlighted the menu's active action is null, and the field is false in all
        // the entries.
        lua_pushboolean(L, action == menu->activeAction() ? 1 : 0);
        lua_setfield(L, -2, "active");
        lua_pushboolean(L, action->menu() != nullptr ? 1 : 0);
        lua_setfield(L, -2, "submenu");
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// How many runs the telemetry layer holds open: a closed run is gone from it.
int OpenRuns(lua_State* L)
{
    const telemetry::RunListGuard guard(false);
    lua_pushinteger(L, static_cast<lua_Integer>(guard.list().openIds().size()));
    return 1;
}

// The null entry ends the list for the loop in AddProbeFunctions, so new functions go before it.
const luaL_Reg functions[] = {
    {"recordDrawing", RecordDrawing}, {"drawnStrings", DrawnStrings}, {"editorLines", EditorLines},
    {"toolTipAt", ToolTipAt},         {"clientRect", ClientRect},     {"resizeClient", ResizeClient},
    {"findNode", FindNode},           {"shownToolTip", ShownToolTip}, {"shownMenu", ShownMenu},
    {"openRuns", OpenRuns},           {nullptr, nullptr},
};

}

void AddProbeFunctions(lua_State* L, int index)
{
    // A negative index counts from the top and would point elsewhere once a function is pushed, so
    // it is made absolute first: with five values on the stack, -1 becomes 5.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, index, entry->name);
    }
}

}
