// The windowless node: geometry, visibility, hit testing, drawing, events, focus and timers of one tree element.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/ui/Events.h"
#include "toolkit/qelui/ui/UI_Container.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qelui::vellam {
class Vellam;
class SupplierInterface;
}

namespace qelui::ui {

using qelcore::geom::PointF;
using qelcore::geom::Rect32;
using qelcore::geom::RectF;

class OS_Window;
struct NodeExtras;

// Hooks: each returns whether it handled the event and may also set the flag.
using CustomMouseEventFunction = std::function<bool(UI_Node*, const MouseEvent&, bool& handled)>;
using CustomKeyboardEventFunction = std::function<bool(UI_Node*, const KeyboardEvent&, bool& handled)>;
using CustomDrawFunction = std::function<bool(UI_Node*, vellam::Vellam&)>;
using CustomCursorFunction = std::function<bool(UI_Node*, const PointF&, uint8_t modifiers, bool& handled)>;
using SizeChangedFunction = std::function<void()>;
using FocusChangedFunction = std::function<void(UI_Node*, FocusChangeReason)>;
// Takes the id of the timer that fired; true when it handled it.
using TimerNotifyFunction = std::function<bool(int32_t timerId)>;
using OSControlClipRects = std::vector<std::pair<UI_Node*, RectF>>;

class UI_Node : public UI_Container {
public:
    UI_Node();
    ~UI_Node() override;
    UI_Node(const UI_Node&) = delete;
    UI_Node& operator=(const UI_Node&) = delete;

    // Tree.
    UI_Node* UI_GetParentNode() const { return parent_; }
    UI_Node* UI_GetRootNode() const;
    // The nearest window at or above this node.
    OS_Window* UI_GetWindow() const;
    bool UI_IsAncestorOf(const UI_Node* node) const;
    const std::string& UI_GetNodeID() const { return id_; }
    void UI_SetNodeID(const std::string& id) { id_ = id; }
    void SetThemeName(const std::string& name, bool forChildren) override;
    const std::string& GetThemeName() const;
    void SetUserData(const boost::intrusive_ptr<RefCountedObject>& data);
    boost::intrusive_ptr<RefCountedObject> GetUserData() const;

    // Geometry. Pending layout is done before any answer, so answers are the same whether shown or not.
    // false: the bounds in the node's own coordinates (0, 0, width, height); true: the frame in the parent's.
    RectF UI_GetLocalRectF(bool inParent = false) const;
    Rect32 UI_GetLocalRect(bool inParent = false) const;
    // The frame in the parent's coordinates.
    virtual void UI_SetLocalRectF(const RectF& frame);
    // Global coordinates are those of the root node.
    PointF UI_LocalToGlobalF(const PointF& point) const;
    RectF UI_LocalToGlobalF(const RectF& rect) const;
    PointF UI_GlobalToLocalF(const PointF& point) const;
    RectF UI_GlobalToLocalF(const RectF& rect) const;
    virtual PointF UI_GetRecommendedSize(vellam::Vellam& context);

    // Layout: on a size change, children move or stretch with the edges their binding names.
    enum LayoutBindingFlags : uint8_t { kBindLeft = 1, kBindTop = 2, kBindRight = 4, kBindBottom = 8 };
    // Lays the children out again for a change from the old size to the new; zero sizes keep them where they are.
    virtual void UI_LayoutChildren(const PointF& oldSize, const PointF& newSize);

    // Visibility, enabling, clipping, state.
    virtual void UI_Show(bool show);
    bool UI_IsShown() const { return bits_.shown; }
    // Shown, and every ancestor shown.
    bool UI_IsVisible() const;
    void UI_SetDisabled(bool disabled);
    bool UI_IsDisabled() const { return bits_.disabled; }
    // Not disabled, and no ancestor disabled.
    bool UI_IsEnabledInTree() const;
    // A clipping node draws only inside itself and its children are hit only there.
    void UI_SetClipToSelfEnabled(bool clip) { bits_.clip = clip; UI_Invalidate(); }
    bool UI_GetClipToSelfEnabled() const { return bits_.clip; }
    void UI_SetStateFlags(uint32_t flags) { stateFlags_ |= flags; }
    void UI_ClearStateFlags(uint32_t flags) { stateFlags_ &= ~flags; }
    uint32_t UI_GetStateFlags() const { return stateFlags_; }
    void UI_SetDrawCachePolicy(uint8_t policy) { drawCachePolicy_ = policy; }
    uint8_t UI_GetDrawCachePolicy() const { return drawCachePolicy_; }

    // Tool tips.
    void UI_SetToolTip(const std::u16string& text, int32_t width = 400);
    std::u16string UI_GetToolTip() const;
    void UI_SetToolTipAvoidsBounds(bool avoids);
    bool UI_GetToolTipAvoidsBounds() const;
    // Shows the tooltip at the node (below it, unless it may cover the node), or hides it when it shows; the
    // pointer resting on a node shows the tooltip of its owner (below) by itself.
    void UI_DisplayToolTip(bool show);
    // The node whose tooltip a pointer at the point (in this node's coordinates) shows: from the deepest shown node
    // there up to this one, the first whose tooltip node at the point has a text; null when none has one.
    UI_Node* UI_FindToolTipOwnerAt(const PointF& point);
    // The node whose tooltip shows for a point of this node: the base gives this node; a node that takes the mouse
    // for parts that are nodes of their own (a tab well's tabs) gives the part there.
    virtual UI_Node* UI_GetToolTipNodeAt(const PointF& point) { return this; }

    // Hit testing, in this node's coordinates: the deepest visible node under the point, or null.
    UI_Node* UI_FindNodeAt(const PointF& point);
    bool UI_IsMouseOver(bool includeChildren = true) const;

    // Drawing.
    // Whether the node draws through the drawing layer (every node of this toolkit does).
    virtual bool UI_SupportsVellam() const { return true; }
    // Draws the node's content; the base draws the children.
    virtual void UI_Draw(vellam::Vellam& context);
    // Draws one child in its own coordinates and clip, its custom draw function first.
    static void UI_DispatchDrawToChild(UI_Node* child, vellam::Vellam& context);
    void UI_Invalidate(const Rect32* rect = nullptr, uint32_t flags = 0);
    void UI_UpdateNow(uint32_t flags = 0xFFFFFFFFu);
    vellam::SupplierInterface* UI_GetDrawSupplier() const;
    // Removes the rectangles of native child controls from the context's drawable area.
    void UI_ClipOSControls(vellam::Vellam& context) const;
    virtual void UI_GetOSControlClipRects(OSControlClipRects* rects) const;

    // Events. The target is the node the event was meant for; the event position is in this node's coordinates.
    // The base asks the custom mouse function.
    virtual bool UI_DoMouseEvent(UI_Node* target, MouseEvent& event);
    // Seen by filter nodes before any other node; the base asks the custom pre-mouse function.
    virtual bool UI_FilterMouseEvent(UI_Node* target, MouseEvent& event);
    // Seen by each node from the root to the target before the target's UI_DoMouseEvent.
    bool UI_DoPreMouseEvent(UI_Node* target, MouseEvent& event);
    virtual bool UI_DoKeyboardEvent(UI_Node* target, const KeyboardEvent& event);
    virtual bool UI_DoCursor(const PointF& point, uint8_t modifiers);
    virtual void UI_SizeChanged(const RectF& bounds);

    // Hooks (one of each; a new one replaces the old).
    void UI_SetCustomPreMouseEventFunction(CustomMouseEventFunction function);
    void UI_SetCustomMouseEventFunction(CustomMouseEventFunction function);
    void UI_SetCustomKeyboardEventFunction(CustomKeyboardEventFunction function);
    void UI_SetCustomDrawFunction(CustomDrawFunction function);
    void UI_SetCustomCursorFunction(CustomCursorFunction function);
    void UI_SetSizeChangedNotification(SizeChangedFunction function);
    void UI_SetFocusChangedFunction(FocusChangedFunction function);

    // Keyboard focus, kept per top-level window.
    virtual bool UI_WantsKeyboardFocus() const { return bits_.wantsFocus; }
    void UI_SetWantsKeyboardFocus(bool wants) { bits_.wantsFocus = wants; }
    bool UI_GainKeyboardFocus(FocusChangeReason reason = kFocusChange_Program);
    // With the flag, focus on a descendant counts too.
    bool UI_HasKeyboardFocus(bool orDescendant = false) const;
    virtual void UI_FocusChanged(bool gained, FocusChangeReason reason);

    // Timers repeat until removed and die with the node.
    void UI_InstallTimer(float seconds, int32_t id);
    // The function serves the timer installed last on this node; it is held weakly, and a timer whose function
    // has gone away ends when it next fires.
    void UI_InstallTimerNotifyFunction(const std::shared_ptr<TimerNotifyFunction>& function);
    bool UI_RemoveTimer(int32_t id, bool quietly = true);
    // The base calls the timer's function; false when it has none.
    virtual bool UI_DoTimerNotify(int32_t id);

protected:
    void BeforeChildAdded() override;
    void ChildAdded(UI_Node* child) override;
    void ChildRemoved(UI_Node* child) override;
    void ChildOrderChanged() override;
    // Layout switches, offered by sub views.
    bool LayoutsChildren() const { return bits_.layoutsChildren; }
    void SetLayoutsChildren(bool layouts) { bits_.layoutsChildren = layouts; }
    uint8_t LayoutBinding() const { return layoutBinding_; }
    void SetLayoutBinding(uint8_t binding) { layoutBinding_ = binding; }
    // Marks the node as an operating-system window, which draws itself.
    void MarkAsOSWindow(bool is = true) { bits_.osWindow = is; }
    bool IsOSWindow() const { return bits_.osWindow; }
    // Runs the layout this node and its ancestors still owe.
    void UI_EnsureLayout() const;
    // The custom draw function, then (unless it drew everything) UI_Draw.
    void DrawSelf(vellam::Vellam& context);

private:
    friend class UI_NodeManager;
    NodeExtras& Extras() const;
    void LayoutNow();
    void NotifySizeChanged();
    // The hit below this node, whose ancestors owe no layout.
    UI_Node* FindNodeBelow(const PointF& point);

    struct Bits {
        bool shown : 1;
        bool disabled : 1;
        bool clip : 1;
        bool wantsFocus : 1;
        bool layoutsChildren : 1;
        bool layoutPending : 1;
        bool osWindow : 1;
        bool mouseFilter : 1;
    };

    UI_Node* parent_ = nullptr;
    RectF frame_;
    PointF laidOutSize_;
    std::string id_;
    uint32_t stateFlags_ = 0;
    Bits bits_;
    uint8_t layoutBinding_ = kBindLeft | kBindTop;
    uint8_t drawCachePolicy_ = 0;
    mutable std::unique_ptr<NodeExtras> extras_;
};

}
