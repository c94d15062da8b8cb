// The editor view's host node.
#include "qellua/ui/MyOSSubViewAdapter.h"

namespace qellua::ui {

MyOSSubViewAdapter::MyOSSubViewAdapter(HookedTextEditor* editor) : editor_(editor) {}

// Destroying editor_ gives up the host's reference here, so the editor goes only if that was the
// last one.
MyOSSubViewAdapter::~MyOSSubViewAdapter() = default;

bool MyOSSubViewAdapter::UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event)
{
    return editor_ && editor_->UI_DoKeyboardEvent(target, event);
}

}
