// Reading and loading a script file or standard input as the stock interpreter's file loader does.
#include "tools/kernel_lua/ChunkFile.h"

#include "kernel/Tessivar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kernel_lua {

namespace {

// Turns a file or standard input into a chunk and hands it to the kernel's loader. Reading takes
// in the whole input as bytes, then rewrites its start, and only then does loading see it.
// Failures to read and failures to load both end as a status with the message on top of the stack.
const char signature = '\033';

bool readAll(std::FILE* file, std::string& text)
{
    char buffer[4096];
    size_t length = 0;
    while ((length = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, length);
    // A zero count from fread means the end or an error alike; only ferror tells them apart.
    return !std::ferror(file);
}

// The text the loader parses: an executable's "#" line kept only as its line end; a precompiled
// file from its signature on.
std::string loadedText(const std::string& text, bool isFile)
{
    size_t start = 0;
    const bool commentLine = !text.empty() && text[0] == '#';
    if (commentLine) {
        const size_t lineEnd = text.find('\n');
        start = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    }
    if (isFile && start < text.size() && text[start] == signature)
        return text.substr(text.find(signature));
    return (commentLine ? "\n" : "") + text.substr(start);
}

}

bool readChunkFile(const char* path, Chunk& chunk, std::string& error)
{
    const std::string shownName = path ? path : "stdin";
    std::FILE* file = path ? std::fopen(path, "rb") : stdin;
    if (!file) {
        error = "cannot open " + shownName + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    const bool read = readAll(file, text);
    // Saved at once, since fclose may overwrite errno before the message is built.
    const int readError = errno;
    if (path)
        std::fclose(file);
    if (!read) {
        error = "cannot read " + shownName + ": " + std::strerror(readError);
        return false;
    }
    chunk.text = loadedText(text, path != nullptr);
    chunk.name = path ? "@" + shownName : "=stdin";
    return true;
}

int loadChunk(lua_State* L, const Chunk& chunk)
{
    lua_pushnil(L);
    return ZtLua_loadChunkFromBuffer(L, chunk.text.data(), chunk.text.size(), chunk.name.c_str());
}

int loadChunkFile(lua_State* L, const char* path)
{
    Chunk chunk;
    std::string error;
    if (!readChunkFile(std::strcmp(path, "-") == 0 ? nullptr : path, chunk, error)) {
        lua_pushstring(L, error.c_str());
        return LUA_ERRFILE;
    }
    return loadChunk(L, chunk);
}

}
