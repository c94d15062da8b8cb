// The methods of the editor view: the editor's operations by their script names, and the host node's placement.
#include "qellua/ui/TextEditorMethodBinding.h"
#include "qellua/ui/TextEditorViewMethods.h"
#include "qellua/ui/WrapperFactory.h"

namespace qellua::ui::editorview {

namespace {

using E = UI_TextEditor;

using EditorRef = boost::intrusive_ptr<HookedTextEditor>;
using HostRef = boost::intrusive_ptr<MyOSSubViewAdapter>;

// The view's host, held for the call.
HostRef HostOf(lua_State* L) { return CheckTextEditorView(L, 1).host; }

// Answers one value when the factory makes a wrapper for the host, and none when it fails or the
// view has already dropped its host, so a script sees nil in both cases.
int GetAsNode(lua_State* L)
{
    const HostRef host = HostOf(L);
    return host && LuaControlWrapperFactory(host, L) ? 1 : 0;
}

// The host takes the rectangle as the script gave it, while the editor fills the host from the
// origin. A rectangle at 10, 20 of size 300 by 200 places the host there and gives the editor 0,
// 0, 300, 200.
int SetLocalRect(lua_State* L)
{
    const HostRef host = HostOf(L);
    // A collected view has no host; the call ends here before the rectangle argument is looked at.
    if (!host)
        return 0;
    qelui::ui::RectF rect;
    vellam::GetRectF32FromLua(L, 2, rect);
    host->UI_SetLocalRectF(rect);
    // The editor sits inside the host's container, so it gets the size alone; passing the script's
    // x and y here as well would shift it twice.
    if (const EditorRef editor = EditorOf(L))
        editor->UI_SetLocalRectF(qelui::ui::RectF(0, 0, rect.width, rect.height));
    return 0;
}

// Acts on the host, not the editor. Called without an argument it shows the view; a script passes
// false to hide it.
int Show(lua_State* L)
{
    if (const HostRef host = HostOf(L))
        host->UI_Show(OptBoolean(L, 2, true));
    return 0;
}

// A line of the editor's answer, nothing when it is negative (no such fold).
template <int32_t (UI_TextEditor::*operation)(int32_t)>
int LineOrNothing(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    if (!editor)
        return 0;
    const int32_t line = (editor.get()->*operation)(ReadArgument<int32_t>(L, 2));
    return line < 0 ? 0 : PushResult(L, line);
}

int SetSelection(lua_State* L)
{
    // The braces fix the order of evaluation: argument 2, the start, is read before argument 3,
    // the end.
    if (const EditorRef editor = EditorOf(L))
        editor->SetSelection({ReadArgument<int32_t>(L, 2), ReadArgument<int32_t>(L, 3)});
    return 0;
}

// Answers two values, start and end, or none when nothing is selected, so a script can test the
// first result for nil instead of comparing the two positions.
int GetSelection(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    if (!editor || !editor->HasSelection())
        return 0;
    PushResult(L, editor->GetSelectionStart());
    PushResult(L, editor->GetSelectionEnd());
    return 2;
}

// The made flag tells a document the view created from one it was given.
template <void* (UI_TextEditor::*operation)(), bool made>
int PushDocument(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    if (!editor)
        return 0;
    // A created document takes this editor as its maker, which its collection needs for the
    // release. One from GetDocument gets a null maker, so that its userdata never releases a
    // reference it does not hold.
    PushTextEditorDocument(L, (editor.get()->*operation)(), made ? editor.get() : nullptr);
    return 1;
}

// The document's address as an integer. Each PushDocument call makes its own userdata, so two
// handles of one document are told apart or matched by this number. It holds no reference and
// cannot be turned back into a document here.
int GetDocumentId(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    void* document = editor ? editor->GetDocument() : nullptr;
    if (!document)
        return 0;
    lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<intptr_t>(document)));
    return 1;
}

// Hands the document inside the userdata at argument 2 to the operation; SetDocument is bound
// through it. The userdata's made flag and maker stay as they were, so its collection still
// releases a made document.
template <void (UI_TextEditor::*operation)(void*)>
int WithDocument(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    // Without an editor the document argument is not checked either, and the call does nothing.
    if (editor)
        (editor.get()->*operation)(CheckTextEditorDocument(L, 2).document);
    return 0;
}

// A made document released by the script holds its making's reference no more.
int ReleaseDocument(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    if (!editor)
        return 0;
    // Taken by reference, since the fields of the userdata itself are changed below.
    TextEditorDocument& entry = CheckTextEditorDocument(L, 2);
    editor->ReleaseDocument(entry.document);
    // Cleared together with the maker once the editor has released the document; if the flag
    // stayed 1, collecting the userdata would release the same reference again.
    entry.made = 0;
    entry.maker.reset();
    return 0;
}

// The editor reads the operation's name and function from the script's stack itself, so nothing is
// checked or pushed here.
int BindQelOperation(lua_State* L)
{
    if (const EditorRef editor = EditorOf(L))
        editor->BindOperation(L);
    return 0;
}

// Modifiers are the editor's shortcut flags: 1 control, 2 shift, 16 alt.
int ClearKeyboardShortcut(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    // The key is narrowed to 16 bits and the modifiers to 8. The flags add up: control with shift
    // is 1 + 2 = 3. The last argument is false when left out.
    if (editor)
        editor->ClearShortcut(static_cast<int16_t>(ReadArgument<int32_t>(L, 2)),
                              static_cast<uint8_t>(ReadArgument<int32_t>(L, 3)), OptBoolean(L, 4, false));
    return 0;
}

int AutomaticCloseSymbol(lua_State* L)
{
    const EditorRef editor = EditorOf(L);
    // Read before the editor is tested, so an argument that is no integer raises its error even on
    // a view without an editor.
    const lua_Integer code = luaL_checkinteger(L, 2);
    // The symbol is a character code, of which the low byte counts: 40 is an opening parenthesis,
    // and 296 (0x128) masks to the same 40.
    if (editor)
        editor->GetOwnIndentHandler().AutomaticCloseSymbol(static_cast<char>(code & 0xFF));
    return 0;
}

// Written out instead of bound through EditorMethod to give the argument a default: a call without
// one shows the margin.
int ShowBookmarkMargin(lua_State* L)
{
    if (const EditorRef editor = EditorOf(L))
        editor->ShowBookmarkMargin(OptBoolean(L, 2, true));
    return 0;
}

// Short for the table below, where GetLexer, GetPosition, GetLineCount, GetScrollPosition and
// GetCurrentLineNumber pass it as the second template argument.
constexpr Absent Zero = Absent::Zero;

}

// Script names are the contract with scripts and need not match the editor's: GetPosition calls
// GetCurrentPosition, and SetSelectionBackgroundColor calls SetSelectionBack. An operation that
// needs a default, several results or a document has its own function above. The cast at
// ToggleFold picks one overload, because the name alone would be ambiguous as a template argument.
const luaL_Reg kViewMethods[] = {
    {"__gc", CollectTextEditorView},
    {"GetAsNode", GetAsNode},
    {"UI_SetLocalRectF", SetLocalRect},
    {"UI_Show", Show},
    {"SetText", EditorMethod<&E::SetText>},
    {"GetText", EditorMethod<&E::GetText>},
    {"GetLine", EditorMethod<&E::GetLine>},
    {"AddText", EditorMethod<&E::AddText>},
    {"ShowFoldingMargin", EditorMethod<&E::ShowFoldingMargin>},
    {"ShowLineNumbers", EditorMethod<&E::ShowLineNumbers>},
    {"ShowBookmarkMargin", ShowBookmarkMargin},
    {"SetLexer", EditorMethod<&E::SetLexer>},
    {"GetLexer", EditorMethod<&E::GetLexer, Zero>},
    {"SetLexerWordList", EditorMethod<&E::SetLexerWordList>},
    {"Colorize", EditorMethod<&E::Colorize>},
    {"SetStyleFont", EditorMethod<&E::SetStyleFont>},
    {"SetStyleFontSize", EditorMethod<&E::SetStyleFontSize>},
    {"SetStyleForegroundColor", EditorMethod<&E::SetStyleForegroundColor>},
    {"SetStyleBackgroundColor", EditorMethod<&E::SetStyleBackgroundColor>},
    {"GetStyleBackgroundColor", EditorMethod<&E::GetStyleBackgroundColor>},
    {"SetStyleBold", EditorMethod<&E::SetStyleBold>},
    {"SetStyleItalic", EditorMethod<&E::SetStyleItalic>},
    {"SetStyleEOLFilled", EditorMethod<&E::SetStyleEOLFilled>},
    {"SetFoldingPreset", EditorMethod<&E::SetFoldingPreset>},
    {"EnableFolding", EditorMethod<&E::EnableFolding>},
    {"ToggleFold", EditorMethod<static_cast<void (E::*)(int32_t)>(&E::ToggleFold)>},
    {"FindNextFold", LineOrNothing<&E::FindNextFold>},
    {"GetFoldParent", LineOrNothing<&E::GetFoldParent>},
    {"EnsureLineVisible", EditorMethod<&E::EnsureLineVisible>},
    {"EnableMarkersOnClick", EditorMethod<&E::EnableMarkersOnClick>},
    {"SelectAll", EditorMethod<&E::SelectAll>},
    {"SetFocus", EditorMethod<&E::SetFocus>},
    {"GetFocus", EditorMethod<&E::GetFocus>},
    {"GetPosition", EditorMethod<&E::GetCurrentPosition, Zero>},
    {"GetLineCount", EditorMethod<&E::GetLineCount, Zero>},
    {"GetScrollPosition", EditorMethod<&E::GetCurrentScrollPosition, Zero>},
    {"SetScrollPosition", EditorMethod<&E::SetCurrentScrollPosition>},
    {"GetCurrentLineNumber", EditorMethod<&E::GetCurrentLineNumber, Zero>},
    {"GetPositionFromLine", EditorMethod<&E::GetPositionFromLine>},
    {"GetLineFromPosition", EditorMethod<&E::GetLineFromPosition>},
    {"GoToPosition", EditorMethod<&E::GoToPosition>},
    {"Scroll", EditorMethod<&E::Scroll>},
    {"SetSelection", SetSelection},
    {"GetSelection", GetSelection},
    {"SetSelectionStart", EditorMethod<&E::SetSelectionStart>},
    {"SetSelectionEnd", EditorMethod<&E::SetSelectionEnd>},
    {"SetSelectionBackgroundColor", EditorMethod<&E::SetSelectionBack>},
    {"SetSelectionForegroundColor", EditorMethod<&E::SetSelectionFore>},
    {"ReplaceSelection", EditorMethod<&E::ReplaceSelection>},
    {"Clear", EditorMethod<&E::Clear>},
    {"Cut", EditorMethod<&E::Cut>},
    {"Copy", EditorMethod<&E::Copy>},
    {"CanCopy", EditorMethod<&E::CanCopy>},
    {"Paste", EditorMethod<&E::Paste>},
    {"DuplicateSelection", EditorMethod<&E::DuplicateSelection>},
    {"Undo", EditorMethod<&E::Undo>},
    {"CanUndo", EditorMethod<&E::CanUndo>},
    {"Redo", EditorMethod<&E::Redo>},
    {"CanRedo", EditorMethod<&E::CanRedo>},
    {"BeginUndoAction", EditorMethod<&E::BeginUndoAction>},
    {"EndUndoAction", EditorMethod<&E::EndUndoAction>},
    {"EmptyUndoCollection", EditorMethod<&E::EmptyUndoCollection>},
    {"CreateDocument", PushDocument<&E::CreateDocument, true>},
    {"GetDocument", PushDocument<&E::GetDocument, false>},
    {"GetDocumentId", GetDocumentId},
    {"SetDocument", WithDocument<&E::SetDocument>},
    {"ReleaseDocument", ReleaseDocument},
    {"SetReadOnlyMode", EditorMethod<&E::SetReadOnlyMode>},
    {"GetReadOnly", EditorMethod<&E::GetReadOnly>},
    {"BindQelOperation", BindQelOperation},
    {"GetXForPosition", EditorMethod<&E::GetXForPosition>},
    {"GetTotalLeftMargin", EditorMethod<&E::GetTotalLeftMarginWidth>},
    {"SetEndAtLastLine", EditorMethod<&E::SetEndAtLastLine>},
    {"GetEndAtLastLine", EditorMethod<&E::GetEndAtLastLine>},
    {"SetCodePage", EditorMethod<&E::SetCodePage>},
    {"ClearKeyboardShortcut", ClearKeyboardShortcut},
    {"MarkerToggle", EditorMethod<&E::MarkerToggle>},
    {"MarkerClearAll", EditorMethod<&E::MarkerClearAll>},
    {"EnableBraceInsert", EditorMethod<&E::EnableBraceInsert>},
    {"AutomaticCloseSymbol", AutomaticCloseSymbol},
    {"SetIndicatorStyle", EditorMethod<&E::SetIndicatorStyle>},
    {"SetIndicatorForegroundColor", EditorMethod<&E::SetIndicatorForegroundColor>},
    {"SetIndicatorCurrent", EditorMethod<&E::SetIndicatorCurrent>},
    {"SetIndicatorValue", EditorMethod<&E::SetIndicatorValue>},
    {"SetIndicatorFillRange", EditorMethod<&E::SetIndicatorFillRange>},
    {"SetIndicatorClearRange", EditorMethod<&E::SetIndicatorClearRange>},
    {"GetIndicatorValueAt", EditorMethod<&E::GetIndicatorValueAt>},
    {"EnableContextMenu", EditorMethod<&E::EnableContextMenu>},
    {nullptr, nullptr},
};

}
