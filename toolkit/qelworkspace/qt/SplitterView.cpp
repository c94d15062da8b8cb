// A drag's new place is the first part's share of the room beside the handle.
#include "toolkit/qelworkspace/qt/SplitterView.h"

#include <algorithm>
#include <cstdint>

namespace qelworkspace::qt {

SplitterView::SplitterView(std::function<void()> dragged) : dragged_(std::move(dragged))
{
    // The handle takes the same room in Qt as in the model's layout, so the lengths given in
    // ApplySizes() fit.
    setHandleWidth(workspace::SplitterNode::kHandleSize);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    connect(this, &QSplitter::splitterMoved, this, [this] { HandleMoved(); });
}

void SplitterView::SetNode(workspace::SplitterNode* node)
{
    node_ = node;
    setOrientation(node->GetOrient() ? Qt::Vertical : Qt::Horizontal);
}

void SplitterView::SetParts(QWidget* first, QWidget* second)
{
    // While this is set HandleMoved() ignores moves, so sizes that come from the model do not
    // return to it as drags.
    syncing_ = true;
    QWidget* parts[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // Parts take no room of their own: the model gives each its length.
        parts[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        if (widget(i) != parts[i])
            insertWidget(i, parts[i]);
    }
    syncing_ = false;
}

void SplitterView::ApplySizes()
{
    syncing_ = true;
    const auto length = [&](const workspace::LayoutNode* part) {
        return node_->GetOrient() ? part->GetRect().height : part->GetRect().width;
    };
    setSizes({length(node_->GetPart(0)), length(node_->GetPart(1))});
    syncing_ = false;
}

void SplitterView::DragHandle(int delta)
{
    const QList<int> lengths = sizes();
    if (lengths.size() != 2)
        return;
    // Added in 64 bits so that a large delta cannot overflow. With lengths 300 and 200, a delta of
    // -400 is clamped to 0 and one of 400 to 500. Handle 1 is the one between the parts, and
    // moving it emits splitterMoved like a real drag.
    const int64_t wanted = static_cast<int64_t>(lengths[0]) + delta;
    moveSplitter(static_cast<int>(std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(lengths[0]) + lengths[1])), 1);
}

void SplitterView::HandleMoved()
{
    const QList<int> lengths = sizes();
    if (syncing_ || !node_ || lengths.size() != 2 || lengths[0] + lengths[1] <= 0)
        return;
    // Lengths of 300 and 100 give 0.75; the handle's own width is not counted. The place is set
    // before the callback, which lays the window out from it.
    node_->SetPlace(static_cast<double>(lengths[0]) / (lengths[0] + lengths[1]));
    dragged_();
}

}
