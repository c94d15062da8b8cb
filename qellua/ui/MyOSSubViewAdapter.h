// The host node of a script editor view: the node scripts place in their layouts, holding the editor in its
// native child container and passing keys on to it.
#pragma once

#include "qellua/ui/HookedTextEditor.h"

#include "toolkit/qelui/ui/OS_Window.h"

#include <boost/intrusive_ptr.hpp>

namespace qellua::ui {

class MyOSSubViewAdapter : public qelui::ui::UI_OSSubViewAdapter {
public:
    // Holds the editor for as long as the host lives, whatever else happens to the container's children.
    explicit MyOSSubViewAdapter(HookedTextEditor* editor);
    ~MyOSSubViewAdapter() override;

    // The editor's answer for the key; false without an editor.
    bool UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event) override;

private:
    boost::intrusive_ptr<HookedTextEditor> editor_;
};

}
