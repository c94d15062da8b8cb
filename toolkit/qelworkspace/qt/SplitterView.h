// A splitter shown as a QSplitter: parts without minimum sizes, sizes from the model, handle drags back into it.
#pragma once

#include "toolkit/qelworkspace/workspace/LayoutNode.h"

#include <QSplitter>

#include <functional>

namespace qelworkspace::qt {

class SplitterView : public QSplitter {
public:
    // The function hears a drag that set the splitter's place.
    explicit SplitterView(std::function<void()> dragged);

    workspace::SplitterNode* GetNode() const { return node_; }
    void SetNode(workspace::SplitterNode* node);
    // Puts the two widgets in as the parts, in order.
    void SetParts(QWidget* first, QWidget* second);
    // The parts' lengths as the model laid them out.
    void ApplySizes();
    // Moves the handle by the delta as a drag of the user does.
    void DragHandle(int delta);

    // The model gives every length, so the splitter asks no room of its own: QSplitter would ask each part in turn,
    // and nested splitters would ask the whole chain below them at every level.
    QSize sizeHint() const override { return QSize(0, 0); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

private:
    void HandleMoved();

    workspace::SplitterNode* node_ = nullptr;
    std::function<void()> dragged_;
    bool syncing_ = false;
};

}
