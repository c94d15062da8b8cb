// 1,000 characters of C typed key by key into the code editor through texteditor-script, with automatic
// indentation and brace matching on beside off.
#include "bench/support/QtScenes.h"
#include "tools/texteditor/TextEditorScript.h"

#include <sstream>
#include <string>

namespace {

constexpr size_t kCharacters = 1000;

// The characters typed: whole pieces of C, up to kCharacters.
std::string Typed()
{
    const std::string piece = "if (a) {\nb = f(c[1]);\n}\n";
    std::string typed;
    // Only whole pieces go in, so the braces stay balanced: a piece is 24 characters, 41 of them
    // make 984, and a 42nd would pass 1,000.
    while (typed.size() + piece.size() <= kCharacters)
        typed += piece;
    return typed;
}

std::string TypingScript(const std::string& typed, bool handlers)
{
    std::string quoted;
    // A line break becomes a backslash and an n, which keeps the quoted text on the one line of
    // its type command. The piece holds no quotes or backslashes, so nothing else needs escaping.
    for (const char c : typed)
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    const std::string on = handlers ? "on" : "off";
    return "lexer CPP\nwords 0 \"if else for while\"\nindent 4\noption usetabs off\noption autoindent " + on +
           "\noption bracematch " + on + "\noption braceinsert " + on + "\ntype \"" + quoted + "\"\n";
}

void Typing(benchmark::State& state, bool handlers)
{
    bench::EnsureApplication();
    const std::string typed = Typed();
    const std::string script = TypingScript(typed, handlers);
    for (auto _ : state) {
        // Reading uses up the input stream, so each pass gets a new one over the same script. The
        // time covers the whole script, its settings as well as the typing.
        std::istringstream in(script);
        std::ostringstream out;
        std::ostringstream errors;
        benchmark::DoNotOptimize(texteditor_script::RunScript(in, {}, out, errors));
    }
    state.counters["characters"] = static_cast<double>(typed.size());
}

void BM_TypingHandlersOn(benchmark::State& state) { Typing(state, true); }
void BM_TypingHandlersOff(benchmark::State& state) { Typing(state, false); }

}

BENCHMARK(BM_TypingHandlersOn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypingHandlersOff)->Unit(benchmark::kMillisecond)->Iterations(3);
