// Node trees as text, for scripts that check what a layout built.
#include "qellua/testing/TreePrinter.h"

#include "qellua/ui/ControlUserData.h"

#include <boost/core/demangle.hpp>

#include <cstdio>
#include <typeinfo>

namespace qellua::testing {

namespace {

// Keeps what follows the last "::" of the demangled dynamic type, so a qelui::ui::UI_Node prints
// as UI_Node and a derived node under its own name.
std::string ClassName(const qelui::ui::UI_Node& node)
{
    const std::string name = boost::core::demangle(typeid(node).name());
    const size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

// Appends the node before its children, depth first, so a line's parent is the nearest earlier
// line with a depth one less.
void Describe(const qelui::ui::UI_Node& node, int depth, std::string& out)
{
    const qelui::ui::RectF frame = node.UI_GetLocalRectF(true);
    const std::string& id = node.UI_GetNodeID();
    char numbers[128];
    // The format's outer spaces separate the numbers from the id and the shown flag. Output longer
    // than the buffer is cut, not overrun.
    std::snprintf(numbers, sizeof numbers, " %.2f %.2f %.2f %.2f ", frame.left, frame.top, frame.width, frame.height);
    out += "node " + std::to_string(depth) + ' ' + ClassName(node) + ' ' + (id.empty() ? "-" : id) + numbers +
           (node.UI_IsShown() ? "shown\n" : "hidden\n");
    for (auto child = node.ChildBegin(); child != node.ChildEnd(); ++child)
        Describe(**child, depth + 1, out);
}

int PrintTree(lua_State* L)
{
    ui::LuaControlWrapperBase* wrapper = ui::GetControlUserData(L, 1);
    // luaL_argerror does not return, so the dereference below always has a node.
    if (!wrapper || !wrapper->GetNode())
        return luaL_argerror(L, 1, "control expected");
    const std::string text = DescribeTree(*wrapper->GetNode());
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once, so the tree is out before the script's next step.
    std::fflush(stdout);
    return 0;
}

}

std::string DescribeTree(const qelui::ui::UI_Node& root)
{
    std::string out;
    Describe(root, 0, out);
    return out;
}

void AddTreePrinter(lua_State* L, int index)
{
    lua_pushcfunction(L, PrintTree);
    // The function just pushed moves a relative index down by one: -1 becomes -2. A positive index
    // still names the same slot.
    lua_setfield(L, index < 0 ? index - 1 : index, "printTree");
}

}
