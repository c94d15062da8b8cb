// Binding tables in the nodes' user data.
#include "qellua/ui/LuaBindingTable.h"

namespace qellua::ui {

// Finds or creates the binder table in a node's user data and releases its binders in a fixed
// order.
LuaBinder::~LuaBinder() = default;

LuaBindingTable::~LuaBindingTable()
{
    // The test compares before it decrements, so the body sees 3, 2, 1 and 0 and never a wrapped
    // index.
    for (size_t slot = kSlotCount; slot-- > 0;)
        binders_[slot].reset();
}

LuaBindingTableP GetBindingTable(qelui::ui::UI_Node& node, bool create)
{
    const boost::intrusive_ptr<qelcore::utility::RefCountedObject> data = node.GetUserData();
    if (auto* table = dynamic_cast<LuaBindingTable*>(data.get()))
        return LuaBindingTableP(table);
    if (!create)
        return nullptr;
    LuaBindingTableP table(new LuaBindingTable);
    node.SetUserData(table);
    return table;
}

}
