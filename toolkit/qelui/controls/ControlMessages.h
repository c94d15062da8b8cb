// Messages about nodes: a control's change, the steps of an interactive change, a picture request.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"
#include "toolkit/qelui/vellam/Drawing.h"

#include <cstdint>

namespace qelui::controls {

class UI_ControlView;

// A message about a node; cast to its class with dynamic_cast.
class MessageT {
public:
    explicit MessageT(ui::UI_Node* node) : node_(node) {}
    virtual ~MessageT();
    ui::UI_Node* GetNode() const { return node_; }

private:
    ui::UI_Node* node_;
};

class ControlMessage : public MessageT {
public:
    explicit ControlMessage(UI_ControlView* control);
    ~ControlMessage() override;
    UI_ControlView* GetControl() const { return control_; }

private:
    UI_ControlView* control_;
};

enum InteractiveChange : int32_t {
    kInteractiveChange_Begin = 0,
    kInteractiveChange_Continue = 1,
    kInteractiveChange_Finish = 2,
    kInteractiveChange_Cancel = 3,
};

// The message of a control, as callers that only read it name it.
using UI_ConstControlMessage = ControlMessage;

class InteractiveChangeMessage : public ControlMessage {
public:
    InteractiveChangeMessage(UI_ControlView* control, InteractiveChange change, uint8_t flags = 0)
        : ControlMessage(control), change_(change), flags_(flags) {}
    ~InteractiveChangeMessage() override;
    InteractiveChange GetChangeMessage() const { return change_; }
    uint8_t GetFlags() const { return flags_; }

private:
    InteractiveChange change_;
    uint8_t flags_;
};

// The state of a control that asks for its picture: pressed or on, under the mouse, disabled.
enum PictureSupplyFlags : uint8_t {
    kPictureSupply_On = 1,
    kPictureSupply_Over = 2,
    kPictureSupply_Disabled = 4,
};

// Asks for the picture of a control in a state; the supplier leaves its answer in the message.
class UI_PictureSupplyMessage : public ControlMessage {
public:
    UI_PictureSupplyMessage(UI_ControlView* control, uint8_t stateFlags) : ControlMessage(control), flags_(stateFlags) {}
    ~UI_PictureSupplyMessage() override;
    uint8_t GetStateFlags() const { return flags_; }
    // Const: suppliers get the message as a MessageT and cast it.
    void SetImage(const vellam::ImageP& image) const { image_ = image; }
    const vellam::ImageP& GetImage() const { return image_; }

private:
    uint8_t flags_;
    mutable vellam::ImageP image_;
};

using MessageFunction = std::function<void(const MessageT&)>;

}
