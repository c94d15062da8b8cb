// The tree row the bindings and the panels put into multi-column trees: a toolkit row with a string and a numeric id.
#pragma once

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeRow.h"

#include <cstdint>

namespace qellua::ui {

class LuaMultiColumnTreeRow : public qelui::controls::UI_MultiColumnTreeRow {
public:
    // The flag is the row's open state at first; rows made without it are open. Numeric ids start at 0.
    LuaMultiColumnTreeRow();
    LuaMultiColumnTreeRow(const qelcore::utility::UTF8String& id, bool open);
    LuaMultiColumnTreeRow(uint32_t numericId, bool open);
    LuaMultiColumnTreeRow(const LuaMultiColumnTreeRow& other) = default;
    ~LuaMultiColumnTreeRow() override;

    qelcore::utility::UTF8String GetID() const { return id_; }
    void SetID(const qelcore::utility::UTF8String& id) { id_ = id; }
    uint32_t GetNumericID() const { return numericId_; }
    void SetNumericID(uint32_t id) { numericId_ = id; }

private:
    qelcore::utility::UTF8String id_;
    uint32_t numericId_ = 0;
};

using LuaMultiColumnTreeRowP = boost::intrusive_ptr<LuaMultiColumnTreeRow>;

}
