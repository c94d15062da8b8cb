// Listing a loaded chunk from its description (lua_describefunction) and the decoder's tables
// (lua_disassemble).
#include "tools/kernel_lua/Listing.h"

#include <lauxlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace kernel_lua {

namespace {

// Prints a loaded chunk function by function, working from tables rather than from bytecode
// structures. The chunk is first described as a nested table; each function's header and
// instructions are printed from it before the walk descends into its inner functions. Every
// instruction word is decoded into a second table, whose fields decide the form of its operands.
// All of this passes over the Lua stack, so each helper pops what it pushed, except pushElement,
// which leaves its result for the caller.
constexpr int constantBit = 256;

int integerField(lua_State* L, int table, const char* name)
{
    // A missing field reads as 0, because lua_tointeger gives 0 for nil.
    lua_getfield(L, table, name);
    const int value = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
}

// An element of the array field of the table, pushed.
void pushElement(lua_State* L, int table, const char* name, int index)
{
    lua_getfield(L, table, name);
    lua_rawgeti(L, -1, index);
    lua_remove(L, -2);
}

int arrayLength(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    const int length = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return length;
}

// A register, or -1-k for constant k.
std::string registerOrConstant(int operand)
{
    // Operand 258 has the constant bit set and 2 below it, so it shows as -3; operand 5 is
    // register 5. Constant 0 shows as -1, which keeps it apart from register 0.
    return std::to_string(operand & constantBit ? -1 - (operand & (constantBit - 1)) : operand);
}

bool usesConstantBx(const std::string& opcode)
{
    // For these opcodes Bx indexes the constants and is shown as -1-Bx; for others, such as
    // CLOSURE, it is shown as it stands.
    return opcode == "LOADK" || opcode == "GETGLOBAL" || opcode == "SETGLOBAL";
}

// The operands of the decoded instruction on top: A, then B and C where used; A and Bx; A and
// sBx, a JMP's sBx alone.
std::string operands(lua_State* L, const std::string& opcode)
{
    const int decoded = lua_gettop(L);
    const std::string a = std::to_string(integerField(L, decoded, "A"));
    // The four fields land in the fixed slots decoded+1 to decoded+4. One the instruction does not
    // use is nil, and that is how the format is chosen below.
    lua_getfield(L, decoded, "sBx");
    lua_getfield(L, decoded, "Bx");
    lua_getfield(L, decoded, "B");
    lua_getfield(L, decoded, "C");
    std::string text;
    if (!lua_isnil(L, decoded + 1)) {
        const std::string sbx = std::to_string(lua_tointeger(L, decoded + 1));
        text = opcode == "JMP" ? sbx : a + " " + sbx;
    } else if (!lua_isnil(L, decoded + 2)) {
        const int bx = static_cast<int>(lua_tointeger(L, decoded + 2));
        text = a + " " + std::to_string(usesConstantBx(opcode) ? -1 - bx : bx);
    } else {
        text = a;
        for (int operand = decoded + 3; operand <= decoded + 4; ++operand)
            if (!lua_isnil(L, operand))
                text += " " + registerOrConstant(static_cast<int>(lua_tointeger(L, operand)));
    }
    // Drops the four fields, so the decoded table is on top again for the caller to pop.
    lua_settop(L, decoded);
    return text;
}

// Prints one instruction line; true when the next word is a SETLIST's count, not an instruction.
bool listInstruction(lua_State* L, int description, int pc)
{
    pushElement(L, description, "code", pc);
    // Read as a number and then cast, since an instruction with its highest bit set would not fit
    // a signed 32-bit integer.
    const lua_Number word = lua_tonumber(L, -1);
    lua_pop(L, 1);
    pushElement(L, description, "lines", pc);
    const std::string line = lua_isnil(L, -1) ? "-" : std::to_string(lua_tointeger(L, -1));
    lua_pop(L, 1);
    lua_disassemble(L, static_cast<unsigned int>(word));
    lua_getfield(L, -1, "opcode");
    const std::string opcode = lua_tostring(L, -1);
    lua_pop(L, 1);
    // A SETLIST whose C is 0 keeps its batch number in the whole next word, which must not be
    // decoded as an instruction.
    const bool countFollows = opcode == "SETLIST" && integerField(L, lua_gettop(L), "C") == 0;
    std::printf("\t%d\t[%s]\t%-9s\t%s\n", pc, line.c_str(), opcode.c_str(), operands(L, opcode).c_str());
    lua_pop(L, 1);
    return countFollows;
}

void listFunction(lua_State* L, int description, const std::string& source)
{
    // Each nesting level keeps three values on the stack while it recurses, so every call asks for
    // room of its own.
    luaL_checkstack(L, 8, "listing");
    const int count = arrayLength(L, description, "code");
    std::printf("%s <%s:%d,%d> pcbase %d (%d instruction%s)\n",
        integerField(L, description, "lineDefined") == 0 ? "main" : "function", source.c_str(),
        integerField(L, description, "lineDefined"), integerField(L, description, "lastlineDefined"),
        integerField(L, description, "pcbase"), count, count == 1 ? "" : "s");
    // Positions start at 1, as in Lua arrays. After a SETLIST at 4 whose count is in word 5, the
    // next line printed is 6, though the header's count includes word 5.
    for (int pc = 1; pc <= count; ++pc)
        if (listInstruction(L, description, pc))
            ++pc;
    lua_getfield(L, description, "constants");
    // The inner functions are a field of the constants table, so both tables stay on the stack
    // until the loop is done.
    lua_getfield(L, -1, "functions");
    const int functions = lua_gettop(L);
    for (int index = 1; index <= static_cast<int>(lua_objlen(L, functions)); ++index) {
        lua_rawgeti(L, functions, index);
        listFunction(L, lua_gettop(L), source);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}

// The chunk's source as luac shows it.
std::string shownSource(const char* source)
{
    if (source[0] == '@' || source[0] == '=')
        return source + 1;
    return "(string)";
}

int describeFirstArgument(lua_State* L)
{
    return lua_describefunction(L);
}

}

void listChunk(lua_State* L)
{
    luaL_checkstack(L, 3, "listing");
    // Made through a call so that the chunk is the only value in the frame lua_describefunction
    // works on.
    lua_pushcfunction(L, describeFirstArgument);
    // The chunk is now below the function just pushed, hence -2; a copy is passed so that the
    // original stays for the caller.
    lua_pushvalue(L, -2);
    lua_call(L, 1, 1);
    lua_getfield(L, -1, "source");
    const std::string source = shownSource(lua_tostring(L, -1));
    lua_pop(L, 1);
    listFunction(L, lua_gettop(L), source);
    lua_pop(L, 1);
}

}
