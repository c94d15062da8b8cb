// Workspace test helpers: layouts built as property lists, scripts run in process, Qt's geometry read back.
#pragma once

#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"
#include "toolkit/workspacescript/WorkspaceScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace toolkit_tests {

using qelcore::proplist::PropList;
using namespace qelworkspace::workspace;

// A part of a layout: the holder of one splitter, frame or proxy record.
inline PropList frameOf(const std::vector<std::string>& types)
{
    // An empty list of types gives a proxy, a place in the tree that takes no room; otherwise the
    // result is a frame with its first tab in front.
    PropList holder;
    PropList& frame = *holder.NewSubList(types.empty() ? "FrameProxy" : "Frame");
    PropList::StringList ids;
    // Each char is widened by itself, which is right for ASCII type names only.
    for (const std::string& type : types)
        ids.push_back(std::u16string(type.begin(), type.end()));
    if (!types.empty()) {
        frame.SetStringListValue("TabIDs", ids);
        frame.SetFloatValue("CurrTab", 0);
        frame.SetBooleanValue("Vis", true);
    }
    return holder;
}

// With orient false the parts stand side by side, printed as "h". Place is the first part's share
// of what the splitter leaves: 0.5 of a 404 wide window gives 200, 4 and 200. Both parts are
// copied, so a tree can be wrapped in itself again and again.
inline PropList splitOf(bool orient, float place, const PropList& first, const PropList& second)
{
    PropList holder;
    PropList& splitter = *holder.NewSubList("Splitter");
    splitter.SetBooleanValue("Orient", orient);
    splitter.SetFloatValue("Place", place);
    *splitter.NewSubList("Sub1") = first;
    *splitter.NewSubList("Sub2") = second;
    return holder;
}

// A file holding the layout of one window with the tree.
inline std::string layoutFile(const PropList& tree, const std::string& name = "layout.json")
{
    PropList state;
    state.SetStringValue("QEL_Wrkspce", u"1.2");
    PropList& window = *state.NewSubList("TopLevelFrame-0");
    // The holder has just one of these keys, and its record moves directly under the window.
    for (const char* key : {"Splitter", "Frame", "FrameProxy"}) {
        if (const PropList* record = tree.GetSubList(key))
            *window.NewSubList(key) = *record;
    }
    const std::string file = (std::filesystem::path(std::getenv("TMPDIR")) / name).string();
    // Calls without a name write to the same layout.json, so a layout has to be loaded before the
    // next one is built.
    qelcore::proplist::utils::WritePropListFile(file, state);
    return file;
}

// Runs the lines in a fresh workspace script and keeps what it printed.
class ScriptRun {
public:
    // Runs at once, and a failing line does not throw, so callers check Status(). Lines sent later
    // through Script() add to the same output but leave Status() as it was.
    explicit ScriptRun(const std::string& lines) : script_(out_, err_)
    {
        std::istringstream in(lines);
        status_ = script_.Run(in);
    }
    int Status() const { return status_; }
    std::string Out() const { return out_.str(); }
    std::string Err() const { return err_.str(); }
    std::string Printed() const
    {
        // Goes to a stream of its own, so Out() does not change.
        std::ostringstream printed;
        script_.Print(printed);
        return printed.str();
    }
    toolkit::workspacescript::WorkspaceScript& Script() { return script_; }
    Workspace& GetWorkspace() { return script_.GetWorkspace(); }
    TopLevelWindow& Window() { return *script_.GetWorkspace().GetMainTopLevelWindow(); }

private:
    // Both streams have to stand before script_, which receives them in the constructor and is
    // destroyed before them.
    std::ostringstream out_;
    std::ostringstream err_;
    toolkit::workspacescript::WorkspaceScript script_;
    int status_ = 0;
};

inline QRect qRect(const Rect32& rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

// Every shown widget of the window sits where the model laid out its node, in client coordinates.
inline void expectQtMatchesModel(ScriptRun& run)
{
    qelworkspace::qt::MainWindowView& view = run.Script().GetView();
    QWidget* client = view.ClientArea();
    const TopLevelWindow& window = run.Window();
    EXPECT_EQ(QRect(QPoint(0, 0), client->size()), qRect(window.GetClientRect()));
    // A widget's own geometry is relative to its parent, so its corner is mapped to the client
    // area, where the model counts from.
    const auto placed = [&](QWidget* widget) { return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size()); };
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type) {
        TabPanel* panel = window.GetStaticElement(type);
        // An edge without a panel or without room has nothing to compare.
        if (panel && !window.GetStaticRect(type).IsEmpty()) {
            EXPECT_TRUE(view.HostWidgetOf(panel)->isVisible());
            EXPECT_EQ(placed(view.HostWidgetOf(panel)), qRect(window.GetStaticRect(type))) << "edge " << type;
        }
    }
    ForEachNode(window.GetRoot(), [&](LayoutNode* node) {
        QWidget* widget = view.WidgetOf(node);
        // Even a hidden node needs a widget. A failure here leaves only the lambda, not the whole
        // check.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->isVisible(), node->IsShown());
        // The place is compared for shown nodes only.
        if (node->IsShown()) {
            EXPECT_EQ(placed(widget), qRect(node->GetRect()));
        }
    });
}

}
