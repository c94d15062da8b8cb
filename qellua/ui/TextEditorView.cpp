// Views and documents of the code editor module as userdata.
#include "qellua/ui/TextEditorView.h"

#include <new>

namespace qellua::ui {

const char* const kTextEditorViewMetatable = "qellua.qelTextEditorView";
const char* const kTextEditorDocumentMetatable = "qellua.qelTextEditorDocument";

void PushNewTextEditorView(lua_State* L)
{
    void* block = lua_newuserdata(L, sizeof(TextEditorView));
    // Made before the editor, so that a failure in the construction below leaves a userdata without a metatable,
    // which owns nothing.
    auto* view = new (block) TextEditorView;
    boost::intrusive_ptr<HookedTextEditor> editor(new HookedTextEditor(L));
    boost::intrusive_ptr<MyOSSubViewAdapter> host(new MyOSSubViewAdapter(editor.get()));
    host->GetOSViewContainer()->ChildPushBack(editor);
    editor->UI_Show(true);
    view->editor = std::move(editor);
    view->host = std::move(host);
    luaL_getmetatable(L, kTextEditorViewMetatable);
    lua_setmetatable(L, -2);
}

TextEditorView& CheckTextEditorView(lua_State* L, int index)
{
    return *static_cast<TextEditorView*>(luaL_checkudata(L, index, kTextEditorViewMetatable));
}

int CollectTextEditorView(lua_State* L)
{
    TextEditorView& view = CheckTextEditorView(L, 1);
    view.host.reset();
    view.editor.reset();
    return 0;
}

void PushTextEditorDocument(lua_State* L, void* document, HookedTextEditor* maker)
{
    void* block = lua_newuserdata(L, sizeof(TextEditorDocument));
    // Made without a metatable first, so that a failure below leaves a userdata that owns nothing.
    new (block) TextEditorDocument{document, 0, nullptr};
    luaL_getmetatable(L, kTextEditorDocumentMetatable);
    lua_setmetatable(L, -2);
    auto* made = static_cast<TextEditorDocument*>(block);
    made->maker = maker;
    made->made = maker && document ? 1 : 0;
}

int CollectTextEditorDocument(lua_State* L)
{
    TextEditorDocument& entry = CheckTextEditorDocument(L, 1);
    if (entry.made && entry.maker)
        entry.maker->ReleaseDocument(entry.document);
    entry.made = 0;
    entry.maker.reset();
    return 0;
}

TextEditorDocument& CheckTextEditorDocument(lua_State* L, int index)
{
    return *static_cast<TextEditorDocument*>(luaL_checkudata(L, index, kTextEditorDocumentMetatable));
}

}
