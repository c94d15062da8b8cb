// Reading a script file or standard input as the stock interpreter's file loader does.
#pragma once

#include <string>

namespace kernel_lua {

struct Chunk {
    std::string text;
    std::string name;  // "@FILE", or "=stdin"
};

// A null path reads standard input. A first line starting with "#" becomes an empty line, and a
// precompiled file starts at its signature. False with the loader's message ("cannot open FILE: ...").
bool readChunkFile(const char* path, Chunk& chunk, std::string& error);

}
