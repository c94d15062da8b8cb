// The bindings library: require of 200 modules from the application's resources (compiled chunks, as embedded)
// beside the same modules as files on package.path; the string module's Trim and ReplaceB on 100,000 short strings
// beside string.gsub.
#include "bench/support/BindingsState.h"

#include "toolkit/qelui/utility/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::BindingsState;


// The loops in requireAll and makeStrings repeat these counts as literals, 0 to 199 and 1 to
// 100000. Change both places together, or the per-item counters divide by the wrong number.
constexpr int kModules = 200;
constexpr int kStrings = 100000;

// A module of a size like the scripts' own: a class with a few methods.
std::string ModuleText(int index)
{
    std::string text = "local M = {}\nM.__index = M\nfunction M.new(v) return setmetatable({v = v}, M) end\n";
    for (int method = 0; method < 12; ++method)
        text += "function M:m" + std::to_string(method) + "(x) return self.v + x * " + std::to_string(method + index) +
                " end\n";
    return text + "return M\n";
}

// The writer lua_dump calls for each piece of the chunk. It appends to the std::string passed as
// output; returning 0 tells Lua to go on.
int WriteBytes(lua_State*, const void* bytes, size_t size, void* output)
{
    static_cast<std::string*>(output)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// Compiled as the build compiles the embedded modules.
std::string Compile(lua_State* L, const std::string& text, const std::string& name)
{
    std::string bytes;
    // The leading @ marks the chunk name as a file name in Lua's messages. On failure the message
    // is on top of the stack and becomes the exception's text.
    if (luaL_loadbuffer(L, text.data(), text.size(), ("@" + name).c_str()) != 0)
        throw std::runtime_error(lua_tostring(L, -1));
    lua_dump(L, WriteBytes, &bytes);
    // lua_dump leaves the function on the stack, so it is popped here to keep the stack level over
    // 200 calls.
    lua_pop(L, 1);
    return bytes;
}

// The 200 modules as resources and as files of a folder of their own.
const fs::path& ModuleFolder(BindingsState& state)
{
    // The lambda runs once per process, with the state of the first caller. Later callers get the
    // same folder and find the resources already added; the dumped chunks are plain bytes and do
    // not depend on that first state staying open.
    static const fs::path folder = [&] {
        const fs::path made = fs::temp_directory_path() / "bench_bindings_modules";
        fs::create_directories(made);
        qelui::utility::ResourceManager& resources = *bench::StartBindingsApplication().GetAppResourceManager();
        for (int i = 0; i < kModules; ++i) {
            const std::string name = "benchmod" + std::to_string(i);
            const std::string text = ModuleText(i);
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file before anything requires it.
            std::ofstream(made / (name + ".lua")) << text;
            const std::string chunk = Compile(state.L, text, name + ".lua");
            // The module required as bench.embedded.benchmod7 is added as
            // BENCH_EMBEDDED_benchmod7. Widening char by char is enough because the names are
            // ASCII.
            resources.AddResource(u"BENCH_EMBEDDED_" + std::u16string(name.begin(), name.end()), "lua",
                                  std::vector<uint8_t>(chunk.begin(), chunk.end()));
        }
        return made;
    }();
    return folder;
}

// Takes the module prefix as its argument. Clearing package.loaded first makes every require load
// its module again; otherwise the second iteration would just get the cached values.
const char* const requireAll = R"(
  local prefix = ...
  for i = 0, 199 do package.loaded[prefix .. i] = nil end
  for i = 0, 199 do require(prefix .. i) end)";

void RequireModules(benchmark::State& state, const char* prefix)
{
    BindingsState script;
    const fs::path& folder = ModuleFolder(script);
    // Replaces the whole search path, so plain module names are looked up as files in this folder
    // alone.
    script.Run("package.path = '" + folder.string() + "/?.lua'");
    if (luaL_loadstring(script.L, requireAll) != 0)
        throw std::runtime_error(lua_tostring(script.L, -1));
    // luaL_ref pops the compiled chunk and keeps it in the registry, so its compilation stays out
    // of the loop. Each iteration pushes it again, and lua_pcall removes it with its argument.
    const int chunk = luaL_ref(script.L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(script.L, LUA_REGISTRYINDEX, chunk);
        lua_pushstring(script.L, prefix);
        if (lua_pcall(script.L, 1, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(script.L, -1));
    }
    // An inverted rate gives time / (iterations * value). An iteration of 4 ms gives 0.004 /
    // 0.0002 = 20, the microseconds per module.
    state.counters["us_per_module"] = benchmark::Counter(double(kModules) * 1e-6,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

void BM_RequireEmbedded(benchmark::State& state)
{
    RequireModules(state, "bench.embedded.benchmod");
}
BENCHMARK(BM_RequireEmbedded)->Unit(benchmark::kMillisecond);

void BM_RequireFromPackagePath(benchmark::State& state)
{
    RequireModules(state, "benchmod");
}
BENCHMARK(BM_RequireFromPackagePath)->Unit(benchmark::kMillisecond);

// Short strings of words, blanks around and dashes inside.
const char* const makeStrings = R"(
  strings = {}
  for i = 1, 100000 do
    strings[i] = string.rep(" ", i % 3) .. "item-" .. i .. "-of-" .. (i % 97) .. string.rep("\t", i % 2)
  end)";

void RunOverStrings(benchmark::State& state, const char* loop)
{
    BindingsState script;
    script.Run(makeStrings);
    const int chunk = script.Compile(loop);
    for (auto _ : state)
        script.Call(chunk);
    // The same inverted rate scaled to nanoseconds: 10 ms per iteration gives 0.01 / 0.0001 = 100
    // per string.
    state.counters["ns_per_string"] = benchmark::Counter(double(kStrings) * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

void BM_Trim(benchmark::State& state)
{
    // The function is held in a local, which keeps the lookup in qelString out of the loop.
    RunOverStrings(state, "local Trim = qelString.Trim for i = 1, #strings do Trim(strings[i]) end");
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond);

void BM_TrimByGsub(benchmark::State& state)
{
    // gsub returns the string and a count; chaining with a colon passes on just the string. The
    // two patterns strip the front and then the end.
    RunOverStrings(state, "for i = 1, #strings do strings[i]:gsub('^%s+', ''):gsub('%s+$', '') end");
}
BENCHMARK(BM_TrimByGsub)->Unit(benchmark::kMillisecond);

void BM_ReplaceB(benchmark::State& state)
{
    RunOverStrings(state, "local ReplaceB = qelString.ReplaceB for i = 1, #strings do ReplaceB(strings[i], '-', '+') end");
}
BENCHMARK(BM_ReplaceB)->Unit(benchmark::kMillisecond);

void BM_ReplaceByGsub(benchmark::State& state)
{
    // The dash is escaped because a bare one is a repetition operator in Lua patterns.
    RunOverStrings(state, "for i = 1, #strings do strings[i]:gsub('%-', '+') end");
}
BENCHMARK(BM_ReplaceByGsub)->Unit(benchmark::kMillisecond);

}
