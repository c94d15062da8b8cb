// The splitter tree of a window: splitters with two parts, frames at the leaves, and the rectangle each got.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"

#include <memory>

namespace qelworkspace::workspace {

using qelcore::geom::Rect32;

class SplitterNode;
class WorkspaceFrameBase;

class LayoutNode {
public:
    virtual ~LayoutNode();

    SplitterNode* GetParent() const { return parent_; }
    // Whether a frame below holds a visible tab; a node without one yields its room.
    virtual bool IsVisible() const = 0;
    virtual WorkspaceFrameBase* AsFrame() { return nullptr; }
    virtual SplitterNode* AsSplitter() { return nullptr; }

    // The rectangle of the last layout in the window's client coordinates; empty when not shown.
    const Rect32& GetRect() const { return rect_; }
    bool IsShown() const { return shown_; }
    void SetLaidOut(const Rect32& rect, bool shown) { rect_ = shown ? rect : Rect32(); shown_ = shown; }

private:
    friend class SplitterNode;
    SplitterNode* parent_ = nullptr;
    Rect32 rect_;
    bool shown_ = false;
};

// Orient false lays the parts side by side, true stacks them; Place is the first part's share of the room.
class SplitterNode : public LayoutNode {
public:
    static constexpr int32_t kHandleSize = 4;

    SplitterNode(bool orient, double place, std::unique_ptr<LayoutNode> first, std::unique_ptr<LayoutNode> second);
    ~SplitterNode() override;

    bool GetOrient() const { return orient_; }
    double GetPlace() const { return place_; }
    // Kept within 0 to 1; a value that is no number is the middle.
    void SetPlace(double place);
    LayoutNode* GetPart(int index) const { return parts_[index].get(); }
    std::unique_ptr<LayoutNode> ReplacePart(int index, std::unique_ptr<LayoutNode> part);
    int IndexOf(const LayoutNode* part) const { return parts_[0].get() == part ? 0 : 1; }

    bool IsVisible() const override;
    SplitterNode* AsSplitter() override { return this; }

    // The first part's length, in pixels, for a splitter of that length along its axis.
    static int32_t FirstPartLength(double place, int32_t length);

private:
    bool orient_;
    double place_ = 0.5;
    std::unique_ptr<LayoutNode> parts_[2];
};

// Calls the function with every node below and at the root, parents before their parts, first parts first.
template <typename Function>
void ForEachNode(LayoutNode* root, Function&& function)
{
    if (!root)
        return;
    function(root);
    if (SplitterNode* splitter = root->AsSplitter()) {
        ForEachNode(splitter->GetPart(0), function);
        ForEachNode(splitter->GetPart(1), function);
    }
}

}
