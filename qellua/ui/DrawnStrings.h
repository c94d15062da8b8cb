// The record of the strings scripts draw, switched on by test runs that report what views drew: each node's strings
// of its last paint, in the order they were drawn.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"

#include <string>
#include <vector>

namespace qellua::ui::drawn {

// Off at first; switching it either way forgets what was recorded.
void SetRecording(bool on);
bool IsRecording();

// While one lives, drawn strings are its node's (the innermost one's); beginning a node's paint forgets what the
// node drew before.
class PaintingNode {
public:
    explicit PaintingNode(const qelui::ui::UI_Node& node);
    ~PaintingNode();
    PaintingNode(const PaintingNode&) = delete;
    PaintingNode& operator=(const PaintingNode&) = delete;

private:
    bool active_;
};

// A string drawn now, in UTF-8; kept only while recording and a node paints.
void Record(const char* text, size_t length);

struct DrawnString {
    const qelui::ui::UI_Node* node;
    std::string text;
};

// The strings that the shown nodes of the subtree drew in their last paints, in drawing order.
std::vector<DrawnString> DrawnUnder(const qelui::ui::UI_Node& root);

}
