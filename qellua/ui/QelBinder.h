// The node's event binder: one script function per operation name, and the toolkit hook each known name installs
// on the node the first time it is bound (drawing, mouse, keyboard, cursor, size and focus).
#pragma once

#include "qellua/ui/BoundFunction.h"
#include "qellua/ui/LuaBindingTable.h"

#include <map>
#include <string>
#include <vector>

namespace qellua::ui {

class QelBinder : public LuaBinder {
public:
    explicit QelBinder(qelui::ui::UI_Node* node) : node_(node) {}
    // Releases the functions still bound, while callbacks are on.
    ~QelBinder() override;

    // Binds the function under the name (releasing the one bound before) and installs the name's hook once.
    // Names other than the seven known ones are kept but call nothing.
    void Bind(lua_State* L, const std::string& name, int32_t reference);
    // Releases every bound function; the hooks stay installed and call nothing until a name is bound again.
    void UnbindAll();

    // The hook handlers, called by the toolkit.
    void SizeChanged();
    bool PreMouseEvent(qelui::ui::UI_Node* node, const qelui::ui::MouseEvent& event, bool& handled);
    bool MouseEvent(const qelui::ui::MouseEvent& event, bool& handled);
    bool KeyboardEvent(qelui::ui::UI_Node* node, const qelui::ui::KeyboardEvent& event, bool& handled);
    bool Draw(qelui::vellam::Vellam& context);
    bool DoCursor(const qelui::ui::PointF& point, uint8_t modifiers, bool& handled);
    void FocusChanged(qelui::ui::FocusChangeReason reason);

private:
    void Install(const std::string& name);
    // The function bound under the name, or null.
    const BoundFunction* Find(const char* name) const;

    // One entry per name, always exactly one function in its list.
    std::map<std::string, std::vector<BoundFunction>> bindings_;
    std::map<std::string, bool> installed_;
    // Not counted: the node owns this binder through its binding table.
    qelui::ui::UI_Node* node_;
};

// Whether a node's binder serves functions bound under the name.
bool IsQelBindingName(const std::string& name);

// Finds or makes the node's binder and binds the reference under the name; false when the node cannot hold a
// binding table.
bool GetOrCreateQelBinder(lua_State* L, qelui::ui::UI_Node* node, const std::string& name, int32_t reference);

// Releases every script function bound to the node's operations, so that nothing they reach is kept by the node.
void UnbindQelOperations(qelui::ui::UI_Node& node);

}
