// The code editor view module "qellua.qelTextEditor": newTextEditor and the editor's published numbers.
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/TextEditorView.h"
#include "qellua/ui/TextEditorViewMethods.h"

#include "qeltexteditor/UI_TextStyle.h"

#include <cstdint>

namespace qellua::ui::editorview {

namespace {

// Opens the code editor module: it prepares the metatables of documents and views, registers the
// module table with newTextEditor, then fills that table with the numbers and names scripts
// compare against. The metatables come first because the code that pushes views and documents
// looks them up by name. Some constants carry their number in the tables below, while style and
// notification numbers are derived from a name's position in its list, so the order of those lists
// matters.
struct Constant {
    const char* name;
    int32_t value;
};

// Numbering restarts with each prefix, so FoldingPreset_ARROW and Lexer_NOTSET are both 0; a value
// has meaning only within its own group.
const Constant kFoldingAndLexers[] = {
    {"FoldingPreset_ARROW", 0}, {"FoldingPreset_PLUSMINUS", 1}, {"FoldingPreset_CIRCLETREE", 2},
    {"FoldingPreset_SQUARETREE", 3}, {"Lexer_NOTSET", 0}, {"Lexer_CPP", 1}, {"Lexer_CSS", 2}, {"Lexer_HTML", 3},
    {"Lexer_LUA", 4}, {"Lexer_XML", 5}, {"Lexer_VULD", 6},
};

// In the order of the editor's lexer units, from 0.
const char* const kStyleNames[] = {
    "StyleNumber_DEFAULT", "StyleNumber_LINENUMBER", "StyleNumber_BRACELIGHT", "StyleNumber_BRACEBAD",
    "StyleNumber_CONTROLCHAR", "StyleNumber_INDENTGUIDE", "StyleNumber_CALLTIP", "StyleNumber_C_DEFAULT",
    "StyleNumber_C_COMMENT", "StyleNumber_C_COMMENTDOC", "StyleNumber_C_COMMENTLINE", "StyleNumber_C_COMMENTLINEDOC",
    "StyleNumber_C_KEYWORD", "StyleNumber_C_IDENTIFIER", "StyleNumber_C_NUMBER", "StyleNumber_C_STRING",
    "StyleNumber_C_CHARACTER", "StyleNumber_C_OPERATOR", "StyleNumber_VULD_DEFAULT", "StyleNumber_VULD_COMMENT",
    "StyleNumber_VULD_IDENTIFIER", "StyleNumber_VULD_OPERATOR", "StyleNumber_VULD_INSTRUCTION",
    "StyleNumber_VULD_INREGISTER", "StyleNumber_VULD_OUTREGISTER", "StyleNumber_VULD_TEMPREGISTER",
    "StyleNumber_VULD_SWIZZLE", "StyleNumber_VULD_TEXPARAMETER", "StyleNumber_VULD_OFFSET",
};

const Constant kMarginsToModTypes[] = {
    {"MarginCursor_ARROW", 0}, {"MarginCursor_REVERSEARROW", 1}, {"MarginType_NUMBER", 0}, {"MarginType_SYMBOL", 1},
    {"MarginType_TEXT", 2}, {"MarginType_RTEXT", 3}, {"IndicatorStyle_PLAIN", 0}, {"IndicatorStyle_SQUIGGLE", 1},
    {"IndicatorStyle_TT", 2}, {"IndicatorStyle_DIAGONAL", 3}, {"IndicatorStyle_STRIKE", 4},
    {"IndicatorStyle_HIDDEN", 5}, {"IndicatorStyle_BOX", 6}, {"IndicatorStyle_ROUNDBOX", 7},
    {"IndicatorStyle_STRAIGHTBOX", 8}, {"IndicatorStyle_DASH", 9}, {"IndicatorStyle_DOTS", 10},
    {"IndicatorStyle_SQUIGGLELOW", 11}, {"IndicatorStyle_DOTBOX", 12}, {"WrapMode_NONE", 0}, {"WrapMode_WORD", 1},
    {"WrapMode_CHAR", 2}, {"CodePage_UTF_8", 65001}, {"KeyCode_ESCAPE", 7}, {"ModKey_NONE", 0},
};

// Published as strings equal to their own names, not as numbers.
const char* const kOperationNames[] = {"HandleModified", "HandleNotification"};

// The kinds of the editor's notification records, from 0.
const char* const kNotifyNames[] = {
    "NotifyCode_STYLENEEDED", "NotifyCode_CHARADDED", "NotifyCode_SAVEPOINTREACHED", "NotifyCode_SAVEPOINTLEFT",
    "NotifyCode_MODIFYATTEMPTRO", "NotifyCode_KEY", "NotifyCode_DOUBLECLICK", "NotifyCode_UPDATEUI",
    "NotifyCode_MODIFIED", "NotifyCode_MACRORECORD", "NotifyCode_MARGINCLICK", "NotifyCode_NEEDSHOWN",
    "NotifyCode_PAINTED", "NotifyCode_USERLISTSELECTION", "NotifyCode_URIDROPPED", "NotifyCode_DWELLSTART",
    "NotifyCode_DWELLEND", "NotifyCode_ZOOM", "NotifyCode_HOTSPOTCLICK", "NotifyCode_HOTSPOTDOUBLECLICK",
    "NotifyCode_CALLTIPCLICK", "NotifyCode_AUTOCSELECTION", "NotifyCode_INDICATORCLICK",
    "NotifyCode_INDICATORRELEASE", "NotifyCode_AUTOCCANCELLED", "NotifyCode_AUTOCCHARDELETED",
    "NotifyCode_HOTSPOTRELEASECLICK",
};

// Each value is a separate bit, so kinds can be combined and tested in one number: inserted or
// deleted text is 1 + 2 = 3.
const Constant kModTypes[] = {
    {"ModType_INSERTTEXT", 1}, {"ModType_DELETETEXT", 2}, {"ModType_CHANGESTYLE", 4}, {"ModType_CHANGEFOLD", 8},
};

void SetInteger(lua_State* L, const char* name, int32_t value)
{
    // Expects the module table on top; the push moves it to -2, and storing the field pops the
    // number again.
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

// The array's length is deduced from its type, so a row added to a table is published with no
// count to update.
template <size_t N>
void SetConstants(lua_State* L, const Constant (&constants)[N])
{
    for (const Constant& constant : constants)
        SetInteger(L, constant.name, constant.value);
}

void SetConstants(lua_State* L)
{
    SetConstants(L, kFoldingAndLexers);
    // Counts along the list of names: StyleNumber_C_DEFAULT is the eighth, so it is unit 7. The
    // published number is what the editor's conversion gives for that unit, not the unit itself. A
    // name inserted in the middle would shift the unit of each one after it.
    int32_t unit = 0;
    for (const char* name : kStyleNames)
        SetInteger(L, name, qeltexteditor::UI_TextStyle::ConvertFromLexerUnit(static_cast<qeltexteditor::LexerUnit>(unit++)));
    SetConstants(L, kMarginsToModTypes);
    for (const char* name : kOperationNames) {
        lua_pushstring(L, name);
        lua_setfield(L, -2, name);
    }
    // Here the position is the published value: NotifyCode_STYLENEEDED is 0 and
    // NotifyCode_MODIFIED, the ninth, is 8.
    int32_t kind = 0;
    for (const char* name : kNotifyNames)
        SetInteger(L, name, kind++);
    SetConstants(L, kModTypes);
}

int NewTextEditor(lua_State* L)
{
    // The new view is left on top of the stack, which makes it the one result.
    PushNewTextEditorView(L);
    return 1;
}

const luaL_Reg kFunctions[] = {{"newTextEditor", NewTextEditor}, {nullptr, nullptr}};

}

int OpenTextEditorModule(lua_State* L)
{
    // The metatable is pushed whether or not it is new, but the collector hook is set only the
    // first time. Without that hook, a collected document would not be released through the editor
    // that made it.
    if (luaL_newmetatable(L, kTextEditorDocumentMetatable)) {
        lua_pushcfunction(L, CollectTextEditorDocument);
        lua_setfield(L, -2, "__gc");
    }
    EnsureProxyMetatable(L, kTextEditorViewMetatable, kViewMethods);
    // Drops both metatables, which stay reachable by name in the Lua registry, so that the module
    // table is alone on top for the constants.
    lua_pop(L, 2);
    // The table is registered under a name other than the one the module is opened by. It stays on
    // the stack, so SetConstants can fill it and it becomes the return value.
    luaL_register(L, "qelTextEditorView", kFunctions);
    SetConstants(L);
    return 1;
}

}

// Lua's require looks for this symbol, made of luaopen_ and the module name with dots turned into
// underscores; C linkage keeps the name unmangled so that it can be found.
extern "C" int luaopen_qellua_qelTextEditor(lua_State* L) { return qellua::ui::editorview::OpenTextEditorModule(L); }
