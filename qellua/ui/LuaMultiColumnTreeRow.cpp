// The bindings' tree row.
#include "qellua/ui/LuaMultiColumnTreeRow.h"

namespace qellua::ui {

// Builds rows that carry a string id or a numeric id; the constructor given one leaves the other
// at its default, empty or 0.
LuaMultiColumnTreeRow::LuaMultiColumnTreeRow() : UI_MultiColumnTreeRow(true) {}

LuaMultiColumnTreeRow::LuaMultiColumnTreeRow(const qelcore::utility::UTF8String& id, bool open)
    : UI_MultiColumnTreeRow(open), id_(id)
{
}

LuaMultiColumnTreeRow::LuaMultiColumnTreeRow(uint32_t numericId, bool open)
    : UI_MultiColumnTreeRow(open), numericId_(numericId)
{
}

LuaMultiColumnTreeRow::~LuaMultiColumnTreeRow() = default;

}
