// The script view of a code editor ("qellua.qelTextEditorView"): counted references to the hooked editor and its
// host node, dropped when the view is collected; and the editor's opaque document handles.
#pragma once

#include "qellua/ui/HookedTextEditor.h"
#include "qellua/ui/MyOSSubViewAdapter.h"

#include "kernel/Tessivar.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace qellua::ui {

extern const char* const kTextEditorViewMetatable;
extern const char* const kTextEditorDocumentMetatable;

struct TextEditorView {
    boost::intrusive_ptr<HookedTextEditor> editor;
    boost::intrusive_ptr<MyOSSubViewAdapter> host;
};

// A document that came from CreateDocument holds the reference its making gave until a script releases it or the
// userdata is collected, which releases it through the editor that made it.
struct TextEditorDocument {
    void* document;
    // 1 while the document holds the reference of its making, 0 for one from GetDocument.
    uint8_t made;
    boost::intrusive_ptr<HookedTextEditor> maker;
};

// Pushes a new view of an editor made for L's universe, the editor shown inside its host's container.
void PushNewTextEditorView(lua_State* L);
// The view at the index (the argument error otherwise).
TextEditorView& CheckTextEditorView(lua_State* L, int index);
// Drops the view's references; a second call does nothing.
int CollectTextEditorView(lua_State* L);

// The editor is the maker of a made document.
void PushTextEditorDocument(lua_State* L, void* document, HookedTextEditor* maker);
TextEditorDocument& CheckTextEditorDocument(lua_State* L, int index);
// Releases a made document's reference; a second call does nothing.
int CollectTextEditorDocument(lua_State* L);

}
