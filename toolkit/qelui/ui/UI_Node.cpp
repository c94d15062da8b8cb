// Nodes: the tree, geometry with lazy layout, visibility, hit testing and hooks.
#include "toolkit/qelui/ui/UI_Node.h"

#include "toolkit/qelui/qt/HoverToolTip.h"
#include "toolkit/qelui/ui/NodeExtras.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <cmath>

namespace qelui::ui {

// Keeps one element of the node tree: its place under a parent, its frame, its visibility and its
// hooks. A size change is only recorded when it happens. The children are moved later, when a
// geometry query, a frame change, a hit test or a new child needs them in place, and always from
// the highest owing ancestor downwards. Hit testing goes down through the children in their own
// coordinates, while visibility, enabling and global coordinates are worked out by walking up the
// parents. Hooks, theme name and tool tip live in an extras block that is made on the first write.
UI_Node::UI_Node()
{
    // Bits has no default initializers, so every flag is cleared before the ones that start on are
    // set.
    bits_ = Bits{};
    bits_.shown = true;
    bits_.clip = true;
    bits_.layoutsChildren = true;
}

UI_Node::~UI_Node()
{
    // The manager may already be gone here, hence the null check. It is told while the children
    // are still attached.
    if (UI_NodeManager* manager = UI_NodeManager::Get(true))
        manager->NodeDestroyed(this);
    // Children outliving this node lose their parent.
    DeleteChildren();
}

// Creates the block on demand, even from const methods. Readers test extras_ directly instead, so
// asking a plain node for its theme or tool tip allocates nothing.
NodeExtras& UI_Node::Extras() const
{
    if (!extras_)
        extras_ = std::make_unique<NodeExtras>();
    return *extras_;
}

UI_Node* UI_Node::UI_GetRootNode() const
{
    const UI_Node* node = this;
    while (node->parent_)
        node = node->parent_;
    return const_cast<UI_Node*>(node);
}

// The cast relies on the osWindow mark, so only objects that really are an OS_Window may be
// marked.
OS_Window* UI_Node::UI_GetWindow() const
{
    for (const UI_Node* node = this; node; node = node->parent_) {
        if (node->bits_.osWindow)
            return static_cast<OS_Window*>(const_cast<UI_Node*>(node));
    }
    return nullptr;
}

// A node counts as its own ancestor here, and null gives false.
bool UI_Node::UI_IsAncestorOf(const UI_Node* node) const
{
    for (; node; node = node->parent_) {
        if (node == this)
            return true;
    }
    return false;
}

void UI_Node::SetThemeName(const std::string& name, bool forChildren)
{
    Extras().themeName = name;
    if (forChildren) {
        for (auto child = ChildBegin(); child != ChildEnd(); ++child)
            (*child)->SetThemeName(name, true);
    }
    UI_Invalidate();
}

// Returns a reference, so a node without extras needs a string that outlives the call.
const std::string& UI_Node::GetThemeName() const
{
    static const std::string none;
    return extras_ ? extras_->themeName : none;
}

void UI_Node::SetUserData(const boost::intrusive_ptr<RefCountedObject>& data) { Extras().userData = data; }

boost::intrusive_ptr<qelcore::utility::RefCountedObject> UI_Node::GetUserData() const
{
    return extras_ ? extras_->userData : nullptr;
}

void UI_Node::BeforeChildAdded()
{
    // Layout owed for an earlier size change must not move the newcomer.
    if (bits_.layoutPending)
        LayoutNow();
}

// The child's frame is taken as placed for the parent's present size, so only later changes shift
// it. Added at width 200, with the parent then widened to 260, it sees a change of 60.
void UI_Node::ChildAdded(UI_Node* child)
{
    child->parent_ = this;
    laidOutSize_ = PointF(frame_.width, frame_.height);
    UI_Invalidate();
}

void UI_Node::ChildRemoved(UI_Node* child)
{
    child->parent_ = nullptr;
    UI_Invalidate();
}

void UI_Node::ChildOrderChanged() { UI_Invalidate(); }

// Geometry.

void UI_Node::UI_EnsureLayout() const
{
    // The search starts at the parent, because layout owed by this node affects its children's
    // frames and not its own.
    const UI_Node* highest = nullptr;
    for (const UI_Node* node = parent_; node; node = node->parent_) {
        if (node->bits_.layoutPending)
            highest = node;
    }
    if (!highest)
        return;
    // From the highest owing ancestor down, each lays out the children it owes.
    std::vector<UI_Node*> chain;
    // Collected from the bottom up and then run in reverse. The end test includes the highest
    // owing node and also works when that node is the root.
    for (const UI_Node* node = parent_; node != highest->parent_; node = node->parent_)
        chain.push_back(const_cast<UI_Node*>(node));
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        // Tested inside the loop because laying out one node may resize the next one down, which
        // only then starts to owe layout.
        if ((*node)->bits_.layoutPending)
            (*node)->LayoutNow();
    }
}

void UI_Node::LayoutNow()
{
    // Cleared first, since each child moved below calls UI_EnsureLayout and would otherwise enter
    // this layout again.
    bits_.layoutPending = false;
    // Several resizes merge into one change: widths 100, 150 and then 120 give the children a
    // single change of 20, and a return to 100 gives none.
    const PointF oldSize = laidOutSize_;
    const PointF newSize(frame_.width, frame_.height);
    laidOutSize_ = newSize;
    if (bits_.layoutsChildren && oldSize != newSize)
        UI_LayoutChildren(oldSize, newSize);
}

void UI_Node::UI_LayoutChildren(const PointF& oldSize, const PointF& newSize)
{
    const float dx = newSize.x - oldSize.x;
    const float dy = newSize.y - oldSize.y;
    if (dx == 0 && dy == 0)
        return;
    // Per axis: both edges bound stretches, the far edge alone moves by the full change, neither
    // moves by half, and the near edge alone changes nothing. With left 10, width 50 and a parent
    // growing from 100 to 140, these give width 90, left 50, left 30 and no change.
    const auto shift = [](float& start, float& length, bool first, bool second, float delta) {
        if (first && second)
            length += delta;
        else if (second)
            start += delta;
        else if (!first)
            start += delta / 2;
    };
    // Moving a child tells it of its new size, and what it does then may change the list.
    for (const UI_NodeP& child : HeldChildren()) {
        // An earlier child's resize may have removed this one or given it another parent.
        if (child->parent_ != this)
            continue;
        const uint8_t binding = child->layoutBinding_;
        RectF frame = child->frame_;
        shift(frame.left, frame.width, binding & kBindLeft, binding & kBindRight, dx);
        shift(frame.top, frame.height, binding & kBindTop, binding & kBindBottom, dy);
        child->UI_SetLocalRectF(frame);
    }
}

RectF UI_Node::UI_GetLocalRectF(bool inParent) const
{
    UI_EnsureLayout();
    return inParent ? frame_ : RectF(0, 0, frame_.width, frame_.height);
}

Rect32 UI_Node::UI_GetLocalRect(bool inParent) const
{
    return qelcore::geom::RoundToNearest(UI_GetLocalRectF(inParent));
}

void UI_Node::UI_SetLocalRectF(const RectF& frame)
{
    // Layout owed by an ancestor must reach the old frame first. Run later, it would shift the
    // frame set here.
    UI_EnsureLayout();
    if (frame == frame_)
        return;
    // Invalidated once with the old frame in place and again below with the new one.
    UI_Invalidate();
    const bool resized = frame.width != frame_.width || frame.height != frame_.height;
    frame_ = frame;
    if (!resized)
        return UI_Invalidate();
    // Without children there is nothing to move, so the new size counts as laid out at once.
    // Otherwise laidOutSize_ keeps the old size for LayoutNow to compare with.
    if (ChildSize() == 0)
        laidOutSize_ = PointF(frame.width, frame.height);
    else
        bits_.layoutPending = true;
    UI_Invalidate();
    NotifySizeChanged();
}

void UI_Node::NotifySizeChanged()
{
    UI_SizeChanged(RectF(0, 0, frame_.width, frame_.height));
}

// Runs while the children's layout may still be pending; asking a child for its frame from the
// hook brings it up to date.
void UI_Node::UI_SizeChanged(const RectF& bounds)
{
    UI_NodeManager* manager = UI_NodeManager::Get();
    if (extras_ && extras_->sizeChanged && manager->AreCallbacksEnabled()) {
        // Called through a copy, so the hook may replace itself while it runs.
        const SizeChangedFunction function = extras_->sizeChanged;
        function();
    }
}

PointF UI_Node::UI_LocalToGlobalF(const PointF& point) const
{
    UI_EnsureLayout();
    PointF result = point;
    // Stops before adding the root's own frame, because global coordinates are the root's. Point
    // (1, 1) of a node at (10, 5) in a panel at (20, 30) under the root becomes (31, 36).
    for (const UI_Node* node = this; node->parent_; node = node->parent_)
        result = result + node->frame_.TopLeft();
    return result;
}

RectF UI_Node::UI_LocalToGlobalF(const RectF& rect) const
{
    const PointF topLeft = UI_LocalToGlobalF(rect.TopLeft());
    return {topLeft.x, topLeft.y, rect.width, rect.height};
}

PointF UI_Node::UI_GlobalToLocalF(const PointF& point) const
{
    const PointF origin = UI_LocalToGlobalF(PointF(0, 0));
    return point - origin;
}

RectF UI_Node::UI_GlobalToLocalF(const RectF& rect) const
{
    const PointF topLeft = UI_GlobalToLocalF(rect.TopLeft());
    return {topLeft.x, topLeft.y, rect.width, rect.height};
}

PointF UI_Node::UI_GetRecommendedSize(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    return {bounds.width, bounds.height};
}

// Visibility and enabling.

void UI_Node::UI_Show(bool show)
{
    if (bits_.shown == show)
        return;
    // Both directions invalidate while the node is marked shown: before the flag is cleared, or
    // after it is set.
    if (!show)
        UI_Invalidate();
    bits_.shown = show;
    if (show)
        UI_Invalidate();
}

bool UI_Node::UI_IsVisible() const
{
    for (const UI_Node* node = this; node; node = node->parent_) {
        if (!node->bits_.shown)
            return false;
    }
    return true;
}

void UI_Node::UI_SetDisabled(bool disabled)
{
    if (bits_.disabled == disabled)
        return;
    bits_.disabled = disabled;
    UI_Invalidate();
}

bool UI_Node::UI_IsEnabledInTree() const
{
    for (const UI_Node* node = this; node; node = node->parent_) {
        if (node->bits_.disabled)
            return false;
    }
    return true;
}

// Tool tips.

void UI_Node::UI_SetToolTip(const std::u16string& text, int32_t width)
{
    NodeExtras& extras = Extras();
    // The width is stored even when the text is unchanged, but the hover tool tip is told only of
    // a new text.
    extras.toolTipWidth = width;
    if (extras.toolTip == text)
        return;
    extras.toolTip = text;
    if (HoverToolTip* hover = HoverToolTip::IfMade())
        hover->TextChanged(*this);
}

std::u16string UI_Node::UI_GetToolTip() const { return extras_ ? extras_->toolTip : std::u16string(); }

void UI_Node::UI_SetToolTipAvoidsBounds(bool avoids) { Extras().toolTipAvoidsBounds = avoids; }

bool UI_Node::UI_GetToolTipAvoidsBounds() const { return extras_ ? extras_->toolTipAvoidsBounds : true; }

void UI_Node::UI_DisplayToolTip(bool show)
{
    // Hiding must not create the tool tip object merely to hide it.
    if (show || HoverToolTip::IfMade())
        HoverToolTip::Get().ShowAtNode(*this, show);
}

UI_Node* UI_Node::UI_FindToolTipOwnerAt(const PointF& point)
{
    const PointF global = UI_LocalToGlobalF(point);
    // Climbs from the deepest hit and ends after this node, even if it has a parent. An owner with
    // an empty text passes the question on to the next node up.
    for (UI_Node* node = UI_FindNodeAt(point); node; node = node == this ? nullptr : node->UI_GetParentNode()) {
        UI_Node* owner = node->UI_GetToolTipNodeAt(node->UI_GlobalToLocalF(global));
        if (owner && !owner->UI_GetToolTip().empty())
            return owner;
    }
    return nullptr;
}

// Hit testing.

UI_Node* UI_Node::UI_FindNodeAt(const PointF& point)
{
    UI_EnsureLayout();
    return FindNodeBelow(point);
}

// Each node on the way down does its own owed layout, which is why the public entry has to care
// only for the ancestors. Disabled nodes are still found.
UI_Node* UI_Node::FindNodeBelow(const PointF& point)
{
    // The children's frames are read below: the layout this node owes comes first (its ancestors' came before).
    if (bits_.layoutPending)
        LayoutNow();
    if (!bits_.shown)
        return nullptr;
    const bool inside = RectF(0, 0, frame_.width, frame_.height).Contains(point);
    // Without clipping, children that stick out can still be hit, though the node itself cannot be
    // hit out there.
    if (bits_.clip && !inside)
        return nullptr;
    // Goes from the last child to the first, so the later sibling wins where two overlap.
    for (auto child = ChildEnd(); child != ChildBegin();) {
        --child;
        const RectF& frame = (*child)->frame_;
        // Shifts the point into the child's coordinates: (50, 40) over a child at (30, 10) becomes
        // (20, 30).
        if (UI_Node* hit = (*child)->FindNodeBelow(PointF(point.x - frame.left, point.y - frame.top)))
            return hit;
    }
    // A mouse-transparent node gives up only its own hit; its children were tried above.
    return inside && !(stateFlags_ & kNodeState_MouseTransparent) ? this : nullptr;
}

bool UI_Node::UI_IsMouseOver(bool includeChildren) const
{
    const UI_Node* over = UI_NodeManager::Get()->GetMouseOverNode();
    return over == this || (includeChildren && over && UI_IsAncestorOf(over));
}

// Events.

namespace {

bool callMouseHook(const CustomMouseEventFunction& hook, UI_Node* node, const MouseEvent& event)
{
    if (!hook || !UI_NodeManager::Get()->AreCallbacksEnabled())
        return false;
    const CustomMouseEventFunction held = hook;  // the hook may replace itself
    bool handled = false;
    // The hook runs first and the flag is read afterwards, so either a true result or a set flag
    // counts as handled.
    return held(node, event, handled) || handled;
}

}

bool UI_Node::UI_DoMouseEvent(UI_Node* target, MouseEvent& event)
{
    return extras_ && callMouseHook(extras_->mouse, this, event);
}

bool UI_Node::UI_FilterMouseEvent(UI_Node* target, MouseEvent& event)
{
    return extras_ && callMouseHook(extras_->preMouse, this, event);
}

// Asks the same hook as UI_FilterMouseEvent. The hook receives this node, not the target.
bool UI_Node::UI_DoPreMouseEvent(UI_Node* target, MouseEvent& event)
{
    return extras_ && callMouseHook(extras_->preMouse, this, event);
}

bool UI_Node::UI_DoKeyboardEvent(UI_Node* target, const KeyboardEvent& event)
{
    if (!extras_ || !extras_->keyboard || !UI_NodeManager::Get()->AreCallbacksEnabled())
        return false;
    const CustomKeyboardEventFunction held = extras_->keyboard;
    bool handled = false;
    return held(this, event, handled) || handled;
}

bool UI_Node::UI_DoCursor(const PointF& point, uint8_t modifiers)
{
    if (!extras_ || !extras_->cursor || !UI_NodeManager::Get()->AreCallbacksEnabled())
        return false;
    const CustomCursorFunction held = extras_->cursor;
    bool handled = false;
    return held(this, point, modifiers, handled) || handled;
}

void UI_Node::UI_SetCustomPreMouseEventFunction(CustomMouseEventFunction function)
{
    Extras().preMouse = std::move(function);
}

void UI_Node::UI_SetCustomMouseEventFunction(CustomMouseEventFunction function) { Extras().mouse = std::move(function); }

void UI_Node::UI_SetCustomKeyboardEventFunction(CustomKeyboardEventFunction function)
{
    Extras().keyboard = std::move(function);
}

void UI_Node::UI_SetCustomDrawFunction(CustomDrawFunction function)
{
    Extras().draw = std::move(function);
    // A new draw function changes what the node looks like, so unlike the other hooks it needs a
    // redraw.
    UI_Invalidate();
}

void UI_Node::UI_SetCustomCursorFunction(CustomCursorFunction function) { Extras().cursor = std::move(function); }

void UI_Node::UI_SetSizeChangedNotification(SizeChangedFunction function) { Extras().sizeChanged = std::move(function); }

void UI_Node::UI_SetFocusChangedFunction(FocusChangedFunction function) { Extras().focusChanged = std::move(function); }

}
