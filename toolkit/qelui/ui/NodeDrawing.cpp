// Drawing nodes: each child in its own coordinates and clip, custom draw functions first, errors kept to the node,
// and no deeper than a level that the stack holds.
#include "toolkit/qelui/ui/UI_Node.h"

#include "toolkit/qelui/ui/NodeExtras.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/qt/WindowHost.h"
#include "toolkit/qelui/vellam/Vellam.h"

namespace qelui::ui {

namespace {

// Painting nests a few calls for each level of nodes: a deeper tree is painted down to this level, so that no tree
// overflows the stack. Painting happens on the user interface thread only.
constexpr int32_t kDeepestPaintedLevel = 1000;
int32_t paintedLevel = 0;

class LevelGuard {
public:
    LevelGuard() { ++paintedLevel; }
    ~LevelGuard() { --paintedLevel; }
    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;
};

// Pushes a state, and restores the surface's state stack to its depth before that, whatever happened in between.
class StateGuard {
public:
    explicit StateGuard(vellam::SurfaceInterface& surface) : surface_(surface), depth_(surface.GetStateStackDepth())
    {
        surface_.PushStateStack();
    }
    ~StateGuard()
    {
        while (surface_.GetStateStackDepth() > depth_)
            surface_.PopStateStack();
    }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    vellam::SurfaceInterface& surface_;
    int32_t depth_;
};

}

void UI_Node::UI_Draw(vellam::Vellam& context)
{
    if (ChildSize() == 0)
        return;
    // A child's drawing may add or remove siblings: those removed meanwhile are not drawn here.
    for (const UI_NodeP& child : HeldChildren()) {
        if (child->parent_ == this)
            UI_DispatchDrawToChild(child.get(), context);
    }
}

void UI_Node::DrawSelf(vellam::Vellam& context)
{
    UI_NodeManager* manager = UI_NodeManager::Get();
    if (extras_ && extras_->draw && manager->AreCallbacksEnabled()) {
        const CustomDrawFunction held = extras_->draw;
        if (held(this, context))
            return;
    }
    UI_Draw(context);
}

void UI_Node::UI_DispatchDrawToChild(UI_Node* child, vellam::Vellam& context)
{
    vellam::SurfaceInterface* surface = context.GetSurface();
    if (!child || !surface || !child->bits_.shown || child->bits_.osWindow || paintedLevel >= kDeepestPaintedLevel)
        return;
    const LevelGuard level;
    const UI_NodeP held = child;
    const RectF frame = child->UI_GetLocalRectF(true);
    // Seen from the parent, where the clip lies near the origin: in the child's own coordinates a child far to the
    // left or above would reach past the pixel limit on both sides of the clip.
    if (child->bits_.clip && !surface->IsWithinClipBounds(qelcore::geom::RoundOutwards(frame)))
        return;
    StateGuard guard(*surface);
    surface->Translate(frame.left, frame.top);
    if (child->bits_.clip)
        surface->ClipRect(RectF(0, 0, frame.width, frame.height));
    // A failing node is reported and skipped; the guard restores the state and the rest of the paint goes on.
    UI_NodeManager::Get()->Guard([&] { child->DrawSelf(context); });
}

void UI_Node::UI_Invalidate(const Rect32* rect, uint32_t flags)
{
    if (!UI_IsVisible())
        return;
    OS_Window* window = UI_GetWindow();
    if (!window || !window->GetHost())
        return;
    const RectF area = rect ? RectF(static_cast<float>(rect->left), static_cast<float>(rect->top),
                                    static_cast<float>(rect->width), static_cast<float>(rect->height))
                            : RectF(0, 0, frame_.width, frame_.height);
    window->GetHost()->Invalidate(window->UI_GlobalToLocalF(UI_LocalToGlobalF(area)));
}

void UI_Node::UI_UpdateNow(uint32_t flags)
{
    if (OS_Window* window = UI_GetWindow(); window && window->GetHost())
        window->GetHost()->UpdateNow();
}

vellam::SupplierInterface* UI_Node::UI_GetDrawSupplier() const
{
    if (OS_Window* window = UI_GetWindow())
        return window->GetSupplier();
    return UI_NodeManager::Get()->GetOSDrawSupplier();
}

void UI_Node::UI_GetOSControlClipRects(OSControlClipRects* rects) const
{
    for (auto child = ChildBegin(); child != ChildEnd(); ++child) {
        if ((*child)->bits_.shown)
            (*child)->UI_GetOSControlClipRects(rects);
    }
}

void UI_Node::UI_ClipOSControls(vellam::Vellam& context) const
{
    vellam::SurfaceInterface* surface = context.GetSurface();
    if (!surface)
        return;
    OSControlClipRects rects;
    for (auto child = ChildBegin(); child != ChildEnd(); ++child) {
        if ((*child)->bits_.shown)
            (*child)->UI_GetOSControlClipRects(&rects);
    }
    for (const auto& entry : rects)
        surface->ExcludeClipRect(UI_GlobalToLocalF(entry.second));
}

}
