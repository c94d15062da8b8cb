// The scriptable multi-column tree: script functions bound to the tree's operations by names beginning with "mct",
// a background colour and a selection colour that scripts set.
#pragma once

#include "qellua/ui/LuaQelNode.h"

#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include <cstdint>
#include <string>

namespace qellua::ui {

class LuaMultiColumnTree : public LuaQelNode<qelui::controls::UI_MultiColumnTree> {
public:
    using Row = qelui::controls::UI_MultiColumnTreeRow;

    LuaMultiColumnTree();
    ~LuaMultiColumnTree() override;

    // Installs the toolkit callback of a known operation the first time its name is bound, then binds.
    bool BindOperation(lua_State* L, const std::string& name, int32_t reference) override;

    void SetCustomBackgroundColor(const qelui::vellam::ColorRGBA& colour);
    void ClearCustomBackgroundColor();
    // A theme colour (qelui::ui::ThemeColor) for selected rows; cleared, the toolkit's own.
    void SetCustomSelectionColor(uint32_t colour);
    void ClearCustomSelectionColor();

    // The cells scripts draw are the tree's strings in the drawn-string record.
    void UI_Draw(qelui::vellam::Vellam& context) override;
    // The custom colour while one is set, else the toolkit's background.
    void DrawBackground(qelui::vellam::Vellam& context) override;
    void NotifyOfSelectionChanged(const RowList& selected) override;
    // True without the toolkit when the script's function says it handled the menu.
    bool NotifyOfRowContextMenu(const RowP& row, const qelui::controls::PointF& point, qelui::ui::UI_Node* node,
                                int32_t column) override;

private:
    void InstallCallback(const std::string& name);

    // The operations, calling the bound script functions.
    void DrawCell(qelui::vellam::Vellam& context, Row* row, int32_t column, const qelui::controls::RectF& cell);
    void TellRow(const char* operation, Row* row);
    void TellRowFlag(const char* operation, Row* row, bool flag);
    void TellClick(const char* operation, Row* row, const qelui::controls::PointF& point, uint8_t modifiers,
                   int32_t column);
    bool SelectedRowsBeingDragged(const qelui::ui::MouseEvent& event);
    bool DropSupport(qelui::controls::DropAction action, qelui::controls::DropSupportData* data);
    bool SortsBefore(Row* a, Row* b);
    std::u16string CellSortData(Row* row, int32_t column);
    void ColumnResized(int32_t column, float width);

    qelui::vellam::ColorRGBA customBackground_{0, 0, 0, 0};
    bool hasCustomBackground_ = false;
    uint32_t customSelectionColour_ = 0;
};

}
