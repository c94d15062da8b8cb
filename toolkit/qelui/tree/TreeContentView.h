// The view a tree's scroll view shows: the tree draws the rows on it, and custom children are its children.
#pragma once

#include "toolkit/qelui/ui/UI_SubView.h"

namespace qelui::controls {

class UI_MultiColumnTree;

class TreeContentView : public ui::UI_SubView {
public:
    // Rows draw across the whole view, also where it is wider than the columns.
    explicit TreeContentView(UI_MultiColumnTree* tree) : tree_(tree)
    {
        UI_SetLayoutsChildren(false);
        UI_SetClipToSelfEnabled(false);
    }
    ~TreeContentView() override;

    // The tree is going away.
    void Forget() { tree_ = nullptr; }
    void UI_Draw(vellam::Vellam& context) override;

private:
    UI_MultiColumnTree* tree_;
};

}
