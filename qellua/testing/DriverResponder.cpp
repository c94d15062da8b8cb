// Driver.respond: the toolkit's dialog responder calling a script function.
#include "qellua/testing/DriverResponder.h"

#include "qellua/ScriptCalls.h"
#include "qellua/testing/LuaFields.h"
#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/utility/OSMenu.h"

#include <cstdio>

namespace qellua::testing {

namespace {

namespace qd = qelui::dialogs;
using qellua::ui::PushText;

// The registry field of the userdata whose collection, when the state closes, removes the responder.
const char* const kSentinel = "qellua.testing.Responder";

// The script function that answers dialogs, held as a registry reference together with the state
// to call it on. A null state means that no responder is set.
struct Responder {
    lua_State* L = nullptr;
    int function = LUA_NOREF;
};

// One responder serves the whole process, because the toolkit's hook is a single one as well; a
// second state that calls respond takes it over.
Responder& Current()
{
    static Responder responder;
    return responder;
}

void Forget()
{
    Responder& responder = Current();
    // The toolkit is detached first, so that no dialog can reach Ask once the reference below is
    // gone.
    qd::SetDialogResponder({});
    if (responder.L)
        luaL_unref(responder.L, LUA_REGISTRYINDEX, responder.function);
    responder = Responder();
}

const char* KindName(qd::DialogKind kind)
{
    switch (kind) {
    case qd::DialogKind::OpenFile: return "open";
    case qd::DialogKind::SaveFile: return "save";
    case qd::DialogKind::ChooseFolder: return "folder";
    case qd::DialogKind::Alert: return "alert";
    case qd::DialogKind::InputBox: return "input";
    case qd::DialogKind::PopupMenu: return "popup";
    case qd::DialogKind::ContextMenu: return "context";
    case qd::DialogKind::Drag: return "drag";
    }
    return "";
}

void SetText(lua_State* L, const char* name, const std::u16string& text)
{
    PushText(L, text);
    lua_setfield(L, -2, name);
}

void PushFilters(lua_State* L, const std::vector<qd::FileFilter>& filters)
{
    lua_createtable(L, static_cast<int>(filters.size()), 0);
    int index = 0;
    for (const qd::FileFilter& filter : filters) {
        lua_createtable(L, 0, 3);
        SetText(L, "description", filter.description);
        SetText(L, "extension", filter.extension);
        const std::vector<std::u16string> patterns = qd::FilterPatterns(filter);
        lua_createtable(L, static_cast<int>(patterns.size()), 0);
        for (size_t pattern = 0; pattern < patterns.size(); ++pattern) {
            PushText(L, patterns[pattern]);
            lua_rawseti(L, -2, static_cast<int>(pattern) + 1);
        }
        lua_setfield(L, -2, "patterns");
        lua_rawseti(L, -2, ++index);
    }
}

void PushItems(lua_State* L, const qelui::utility::OSMenu* menu)
{
    const int32_t count = menu ? menu->Size() : 0;
    lua_createtable(L, count, 0);
    for (int32_t index = 0; index < count; ++index) {
        const qelui::utility::OSMenu::Item& item = *menu->GetItem(index);
        lua_createtable(L, 0, 5);
        SetText(L, "text", item.text);
        SetIntegerField(L, "id", item.commandId);
        SetBooleanField(L, "enabled", item.enabled);
        // A script sees one mark for both kinds, so a chosen radio item also reads as checked.
        SetBooleanField(L, "checked", item.checked || item.radio);
        SetBooleanField(L, "separator", item.separator);
        // Separators take a place too, so an item's position in the script's array is its menu
        // index plus one.
        lua_rawseti(L, -2, index + 1);
    }
}

void PushRequest(lua_State* L, const qd::DialogRequest& request)
{
    lua_createtable(L, 0, 12);
    lua_pushstring(L, KindName(request.kind));
    lua_setfield(L, -2, "kind");
    SetText(L, "title", request.title);
    SetText(L, "message", request.message);
    // An input box passes its initial text under "text" and leaves "name" unset; the other kinds
    // do the reverse.
    SetText(L, request.kind == qd::DialogKind::InputBox ? "text" : "name", request.name);
    SetText(L, "folder", request.folder);
    SetIntegerField(L, "bits", request.flags);
    SetIntegerField(L, "type", request.alertType);
    SetIntegerField(L, "icon", request.alertIcon);
    SetIntegerField(L, "effects", request.effects);
    PushFilters(L, request.filters);
    lua_setfield(L, -2, "filters");
    PushItems(L, request.menu);
    lua_setfield(L, -2, "items");
}

// lua_tolstring turns a number into text in place and gives null for values that are neither
// string nor number, which become empty text here.
std::u16string TextAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? qelcore::utility::UTF8to16(std::string_view(text, length)) : std::u16string();
}

// The script's answer at the top of the stack.
qd::DialogAnswer ReadAnswer(lua_State* L, qd::DialogKind kind)
{
    qd::DialogAnswer answer;
    answer.accepted = !lua_isnoneornil(L, -1);
    if (!answer.accepted)
        return answer;
    switch (kind) {
    case qd::DialogKind::OpenFile:
    case qd::DialogKind::SaveFile:
    case qd::DialogKind::ChooseFolder:
        if (lua_istable(L, -1)) {
            // An absolute index, because the loop's pushes move the table away from -1.
            const int list = lua_gettop(L);
            // The comma pushes the entry and then tests it. The list ends at the first entry that
            // is neither string nor number: {"a", "b"} stops at index 3, and a gap hides what
            // follows it.
            for (int index = 1; lua_rawgeti(L, list, index), lua_isstring(L, -1); ++index) {
                answer.paths.push_back(TextAt(L, -1));
                lua_pop(L, 1);
            }
            // Removes the entry that ended the loop, so that the answer is on top again.
            lua_pop(L, 1);
        } else if (lua_isstring(L, -1)) {
            answer.paths.push_back(TextAt(L, -1));
        }
        // An empty array, or a value of another type, counts as cancelling.
        answer.accepted = !answer.paths.empty();
        break;
    case qd::DialogKind::InputBox: answer.text = TextAt(L, -1); break;
    // Menus, alerts and drags answer with a number; a value that does not convert gives 0 and
    // still counts as accepted.
    default: answer.response = static_cast<int32_t>(lua_tointeger(L, -1)); break;
    }
    return answer;
}

// A failing function cancels, with its message on standard error: the toolkit may have been called from the event
// loop, which no script error may cross.
qd::DialogAnswer Ask(const qd::DialogRequest& request)
{
    // A copy, because the script function may itself call respond and replace the current
    // responder while this call is running.
    const Responder responder = Current();
    lua_State* L = responder.L;
    qd::DialogAnswer answer;
    // The request table and its rows need a few slots beyond whatever the state holds now.
    if (!lua_checkstack(L, 8))
        return answer;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, responder.function);
    PushRequest(L, request);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        // Null when the error value is neither string nor number, hence the substitute text below.
        const char* message = lua_tostring(L, -1);
        std::fprintf(stderr, "Driver.respond: %s\n", message ? message : "(no message)");
    } else {
        answer = ReadAnswer(L, request.kind);
    }
    // Drops the answer or the error message, so the state is as the interrupted code left it.
    lua_settop(L, top);
    return answer;
}

// Nothing is left to remove when respond(nil) came first.
int CollectSentinel(lua_State* L)
{
    if (Current().L)
        Forget();
    return 0;
}

int Respond(lua_State* L)
{
    // The old responder goes before the argument is checked, so a call with a wrong type raises an
    // error and leaves none set.
    Forget();
    if (lua_isnoneornil(L, 1))
        return 0;
    luaL_checktype(L, 1, LUA_TFUNCTION);
    qellua::PutSentinel(L, kSentinel, CollectSentinel);
    // luaL_ref pops the value it stores, so it is given a copy of the argument.
    lua_pushvalue(L, 1);
    // The universe's main state outlives any coroutine the function was given on.
    Current() = Responder{lua_getmainstate(L), luaL_ref(L, LUA_REGISTRYINDEX)};
    qd::SetDialogResponder(Ask);
    return 0;
}

}

void AddResponder(lua_State* L, int index)
{
    // With a copy of the table on top, -2 is right below whether the caller's index was relative
    // or absolute.
    lua_pushvalue(L, index);
    lua_pushcfunction(L, Respond);
    lua_setfield(L, -2, "respond");
    lua_pop(L, 1);
}

}
