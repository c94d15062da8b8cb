// The binders of a node, kept in the node's user data: its event binder and its three change binders.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <boost/intrusive_ptr.hpp>

#include <array>
#include <cstddef>

namespace qellua::ui {

// The base of every per-node binder.
class LuaBinder : public qelcore::utility::RefCountedObject {
public:
    ~LuaBinder() override;
};

using LuaBinderP = boost::intrusive_ptr<LuaBinder>;

class LuaBindingTable : public qelcore::utility::RefCountedObject {
public:
    enum Slot : size_t { kQelBinder, kControlChanged, kInteractiveControlChanged, kTextEditSessionEnded, kSlotCount };

    // Releases the binders, last slot first.
    ~LuaBindingTable() override;

    // Empty until first needed.
    LuaBinderP& operator[](Slot slot) { return binders_[slot]; }

private:
    std::array<LuaBinderP, kSlotCount> binders_;
};

using LuaBindingTableP = boost::intrusive_ptr<LuaBindingTable>;

// The node's binding table. Without one: empty, or with create a new table that replaces whatever else the
// node's user data held.
LuaBindingTableP GetBindingTable(qelui::ui::UI_Node& node, bool create);

}
