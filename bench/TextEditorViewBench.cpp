// 10,000 characters typed key by key into a script editor view whose "HandleModified" function returns nil, beside
// a view with nothing bound.
#include "bench/support/BindingsState.h"

#include "qellua/ui/TextEditorView.h"

#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <QWidget>

#include <string>

namespace {

constexpr size_t kCharacters = 10000;

void TypeCharacter(QWidget* widget, char c)
{
    // Qt's codes for letter keys are those of the capitals, so 'm' goes out as Key_M while the
    // text keeps its case. A line break is the Return key with a carriage return as its text.
    const Qt::Key key = c == '\n' ? Qt::Key_Return : static_cast<Qt::Key>(QChar(c).toUpper().unicode());
    const QString text = c == '\n' ? QString("\r") : QString(QChar(c));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Shader lines, up to kCharacters.
std::string Typed()
{
    const std::string line = "mad r0, v0, c1, r2\n";
    std::string typed;
    // 526 lines of 19 characters fit, 9,994 in all, and that is the figure the counter shows.
    while (typed.size() + line.size() <= kCharacters)
        typed += line;
    return typed;
}

void Typing(benchmark::State& state, bool bound)
{
    bench::BindingsState script;
    script.Run("te = require 'qellua.qelTextEditor' view = te.newTextEditor() view:SetLexer(te.Lexer_VULD)");
    if (bound)
        script.Run("view:BindQelOperation(te.HandleModified, function(n) end)");
    lua_getglobal(script.L, "view");
    // The global "view" keeps the userdata alive after the pop, so this pointer and the widget
    // taken from it hold until the global is cleared below.
    auto* view = static_cast<qellua::ui::TextEditorView*>(lua_touserdata(script.L, -1));
    lua_pop(script.L, 1);
    auto* widget = static_cast<QWidget*>(view->editor->GetView()->GetWidget());
    const std::string typed = Typed();
    for (auto _ : state) {
        // Each pass starts from an empty text and an empty undo list, or the document would grow
        // from pass to pass. This reset is part of the measured time.
        script.Run("view:SetText('') view:EmptyUndoCollection()");
        for (const char c : typed)
            TypeCharacter(widget, c);
    }
    script.Run("view = nil collectgarbage()");
    state.counters["characters"] = static_cast<double>(typed.size());
}

void BM_ViewTypingModifiedBound(benchmark::State& state) { Typing(state, true); }
void BM_ViewTypingNothingBound(benchmark::State& state) { Typing(state, false); }

}

BENCHMARK(BM_ViewTypingModifiedBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewTypingNothingBound)->Unit(benchmark::kMillisecond)->Iterations(3);
