// Drags of painted controls: a capture that hands the control every mouse move, the release, and Escape or the
// loss of the capture as a cancel.
#pragma once

#include "toolkit/qelui/ui/EventCapture.h"

namespace qelui::controls {

// What a control does during its drag; positions are in the control's coordinates.
class DragTarget {
public:
    virtual ~DragTarget();
    virtual void DragMoved(const ui::MouseEvent& event) = 0;
    virtual void DragReleased(const ui::MouseEvent& event) = 0;
    // Escape, another capture, or the window's deactivation ended the drag.
    virtual void DragCancelled() = 0;
};

class UI_InteractiveControlView;

// A drag that puts the value where the pointer is: the press begins the interactive change and takes the value at
// its point, each move that changes the value continues it, the release finishes it, and a cancel puts back the
// value the drag began with.
class PointerValueDrag : public DragTarget {
public:
    void DragMoved(const ui::MouseEvent& event) override;
    void DragReleased(const ui::MouseEvent& event) override;
    void DragCancelled() override;

protected:
    // Starts the drag for a left press; false for other events.
    bool PressStartsDrag(const ui::MouseEvent& event);
    virtual UI_InteractiveControlView& DraggedControl() = 0;
    virtual double DraggedValue() const = 0;
    virtual double ValueAtPoint(const ui::PointF& point) const = 0;
    // True when the value changed (and was told).
    virtual bool SetDraggedValue(double value) = 0;

private:
    double start_ = 0;
};

class ControlDrag : public ui::InputCapture {
public:
    // The node is the target itself; the capture holds it until the drag ends.
    ControlDrag(ui::UI_Node* node, DragTarget* target, const ui::MouseEvent& start);
    ~ControlDrag() override;

    // Starts a drag of the node from the press.
    static void Begin(ui::UI_Node* node, DragTarget* target, const ui::MouseEvent& start);
    // Whether a drag of the node is running.
    static bool IsDragging(const ui::UI_Node* node);

    bool UI_DoMouseEvent(ui::MouseEvent& event) override;
    bool ShouldIgnoreKeyboardEvents() const override { return false; }
    bool UI_DoKeyboardEvent(const ui::KeyboardEvent& event) override;
    bool ShouldCancelOnDeactivate() const override { return true; }
    void UI_CaptureEnd() override;

private:
    DragTarget* target_;
};

}
