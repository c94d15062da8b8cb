// Captures: while one runs it gets every mouse event, cursor query and a tick every 50 ms.
#pragma once

#include "toolkit/qelui/ui/Events.h"
#include "toolkit/qelui/ui/UI_Node.h"

namespace qelui::ui {

class EventCapture : public qelcore::utility::RefCountedObject {
public:
    ~EventCapture() override;

    bool HasBeenCancelled() const { return cancelled_; }
    virtual void Cancel() { cancelled_ = true; }
    virtual void UI_CaptureBegin() {}
    virtual void UI_CaptureEnd() {}
    // False hands every key to the capture's UI_DoKeyboardEvent while it runs, and to nothing else.
    virtual bool ShouldIgnoreKeyboardEvents() const { return true; }
    virtual bool UI_DoKeyboardEvent(const KeyboardEvent& event) { return false; }
    // True ends the capture when its window is deactivated.
    virtual bool ShouldCancelOnDeactivate() const { return false; }
    // The point is in the capture node's coordinates; true when it set the cursor.
    virtual bool UI_DoCursor(const PointF& point, uint8_t modifiers) { return false; }
    virtual bool UI_DoTimerNotify(int32_t id) { return false; }
    // The event position is in the capture node's coordinates.
    virtual bool UI_DoMouseEvent(MouseEvent& event) { return false; }

    // The node whose coordinates the capture sees; null for none (root coordinates).
    virtual UI_Node* GetCaptureNode() const { return nullptr; }

private:
    bool cancelled_ = false;
};

// A capture for a node, started by a mouse event.
class InputCapture : public EventCapture {
public:
    InputCapture(const UI_NodeP& node, const MouseEvent& startEvent) : node_(node), startEvent_(startEvent) {}
    ~InputCapture() override;

    UI_Node* GetCaptureNode() const override { return node_.get(); }
    const MouseEvent& GetStartEvent() const { return startEvent_; }

private:
    UI_NodeP node_;
    MouseEvent startEvent_;
};

using EventCaptureP = boost::intrusive_ptr<EventCapture>;

}
