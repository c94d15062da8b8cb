// Reading and loading a script file or standard input as the stock interpreter's file loader does.
#pragma once

#include <lua.h>

#include <string>

namespace kernel_lua {

struct Chunk {
    std::string text;
    std::string name;  // "@FILE", or "=stdin"
};

// A null path reads standard input. A first line starting with "#" becomes an empty line, and a
// precompiled file starts at its signature. False with the loader's message ("cannot open FILE: ...").
bool readChunkFile(const char* path, Chunk& chunk, std::string& error);

// Loads the chunk through the kernel's loader with the default environment: the load status, with
// the chunk or the message on top.
int loadChunk(lua_State* state, const Chunk& chunk);
// Reads the file ("-": standard input) and loads it; LUA_ERRFILE when it cannot be read.
int loadChunkFile(lua_State* state, const char* path);

}
