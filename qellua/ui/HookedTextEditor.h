// The code editor control of script views: its notifications go to bound script functions first, and keys with the
// command modifier that the editor leaves reach the application's key commands.
#pragma once

#include "qellua/ui/LuaBindery.h"

#include "qeltexteditor/IndentHandler.h"
#include "qeltexteditor/UI_TextEditor.h"

#include <boost/intrusive_ptr.hpp>

namespace qellua::ui {

class HookedTextEditor : public qeltexteditor::UI_TextEditor, public utility::LuaBindery {
public:
    // Bound functions run on the main state of L's universe.
    explicit HookedTextEditor(lua_State* L);
    ~HookedTextEditor() override;

    bool UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event) override;
    bool UI_WantsKeyboardFocus() const override { return true; }
    void UI_SetKeyboardFocusWithOS() override;

    bool HandleModified(qeltexteditor::UI_TextNotification* notification) override;
    bool HandleNotification(qeltexteditor::UI_TextNotification* notification) override;

    // Calls the function bound under the name with the record as a table; true when it returned a true value or
    // raised an error, false when it returned nil or false or nothing is bound.
    virtual bool ForwardToLua(const qeltexteditor::UI_TextNotification* notification, const std::string& name);

    // The bookmark margin at its usual width, or none (views that keep no bookmarks).
    void ShowBookmarkMargin(bool show);

    // The view's own indent handler, for the closing rule scripts ask for.
    qeltexteditor::IndentHandler& GetOwnIndentHandler() const { return *ownIndentHandler_; }

private:
    // Performs the key command of a key with the command modifier; true when a command took the key.
    static bool RouteToKeyCommands(const qelui::ui::KeyboardEvent& event);

    boost::intrusive_ptr<qeltexteditor::IndentHandler> ownIndentHandler_;
};

}
