// The plain views: a sub view, which may lay its children out by their bindings, and the arrangement view.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"

namespace qelui::ui {

class UI_SubView : public UI_Node {
public:
    UI_SubView() = default;
    ~UI_SubView() override;

    bool UI_GetLayoutsChildren() const { return LayoutsChildren(); }
    void UI_SetLayoutsChildren(bool layouts) { SetLayoutsChildren(layouts); }
    // This view's own binding to its parent's edges (UI_Node::LayoutBinding bits).
    uint8_t UI_GetLayoutBinding() const { return LayoutBinding(); }
    void UI_SetLayoutBinding(uint8_t binding) { SetLayoutBinding(binding); }
};

// Stacks its shown children from the top, each as wide as the view and as high as it is.
class UI_ArrangementView : public UI_SubView {
public:
    ~UI_ArrangementView() override;
    void UI_LayoutChildren(const PointF& oldSize, const PointF& newSize) override;
};

}
