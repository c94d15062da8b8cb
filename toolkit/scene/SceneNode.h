// The node of a scene: fills itself with its colour and prints every delivery it gets; a node that handles
// takes the filter, mouse and key events it gets (pre-mouse hooks only look).
#pragma once

#include "toolkit/qelui/ui/EventCapture.h"
#include "toolkit/qelui/ui/UI_SubView.h"
#include "toolkit/qelui/vellam/Drawing.h"

#include <optional>
#include <ostream>
#include <string>

namespace toolkit::scene {

// "down", "up", "move" or "wheel".
const char* ActionName(qelui::ui::MouseAction action);
// Two decimals.
std::string Coordinate(float value);
// A key as the scene writes it: its name, or the character itself.
std::string KeyName(const qelui::ui::KeyboardEvent& event);

class SceneNode : public qelui::ui::UI_SubView {
public:
    SceneNode(std::ostream& out, std::string id, std::optional<qelui::vellam::ColorRGBA> fill);

    void SetHandles(bool handles) { handles_ = handles; }
    std::ostream& Out() const { return out_; }

    void UI_Draw(qelui::vellam::Vellam& context) override;
    bool UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override;
    bool UI_FilterMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override;
    bool UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event) override;
    void UI_FocusChanged(bool gained, qelui::ui::FocusChangeReason reason) override;

    // Prints "WHAT ID ACTION LX LY".
    void Print(const char* what, const qelui::ui::MouseEvent& event) const;

private:
    std::ostream& out_;
    std::optional<qelui::vellam::ColorRGBA> fill_;
    bool handles_ = false;
};

// A capture that prints its begin, end and mouse events for its node.
class SceneCapture : public qelui::ui::InputCapture {
public:
    SceneCapture(SceneNode* node, const qelui::ui::MouseEvent& start) : InputCapture(node, start), node_(node) {}
    void UI_CaptureBegin() override;
    void UI_CaptureEnd() override;
    bool UI_DoMouseEvent(qelui::ui::MouseEvent& event) override;

private:
    SceneNode* node_;
};

}
