// Replace-all and count through the code editor's search handler beside the same search-and-replace loop of messages
// sent straight to the component. The component's change reports cost time in proportion to the position changed:
// the plain loop runs with them masked over 100,000 and 10^6 matches (2 and 20 MB), and with them on over 2,000 and
// 8,000 to show how that cost grows; the handler's replace-all, which makes one report of the whole, runs with them
// on and masked over 100,000 and 10^6 matches. A regular expression failing on one long line: the handler's count
// beside the component's own searches.
#include "bench/support/QtScenes.h"
#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/UI_TextEditor.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <string>

namespace {

using namespace qeltexteditor;

constexpr int64_t kMatches = 100000;
constexpr int64_t kManyMatches = 1000000;
constexpr uint32_t kSetModEventMask = 2359;
constexpr intptr_t kAllModEvents = 0xFFFFF;
// 20 bytes a line: 2 MB in all, one match a line.
const TextString kLine = "key value; other..\n";

TextString Document(const TextString& key, int64_t matches = kMatches)
{
    TextString text;
    text.reserve(kLine.size() * static_cast<size_t>(matches));
    for (int64_t i = 0; i < matches; ++i)
        text += key + kLine.substr(key.size());
    return text;
}

struct EditorScene {
    boost::intrusive_ptr<qelui::ui::OS_Window> window{new qelui::ui::OS_Window};
    boost::intrusive_ptr<UI_TextEditor> editor{new UI_TextEditor};
    EditorScene()
    {
        window->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 600, 400));
        editor->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 600, 400));
        window->ChildPushBack(editor);
        editor->CollectUndo(false);
    }
    ~EditorScene() { window->DeleteChildren(); }
};

EditorScene& Scene()
{
    bench::EnsureApplication();
    static EditorScene* scene = new EditorScene;
    return *scene;
}

// The loop of the search handler's replace-all with plain messages: no gates, no handler.
int32_t ReplaceAllDirect(QELScintillaView& view, const TextString& find, const TextString& replacement)
{
    intptr_t end = view.Send(sci::SCI_GETLENGTH);
    intptr_t start = 0;
    int32_t replaced = 0;
    view.Send(sci::SCI_BEGINUNDOACTION);
    for (;;) {
        view.Send(sci::SCI_SETTARGETSTART, start);
        view.Send(sci::SCI_SETTARGETEND, end);
        const intptr_t position = view.SendText(sci::SCI_SEARCHINTARGET, static_cast<intptr_t>(find.size()), find);
        if (position < 0)
            break;
        view.SendText(sci::SCI_REPLACETARGET, static_cast<intptr_t>(replacement.size()), replacement);
        end += static_cast<intptr_t>(replacement.size() - find.size());
        start = position + static_cast<intptr_t>(replacement.size());
        ++replaced;
    }
    view.Send(sci::SCI_ENDUNDOACTION);
    return replaced;
}

// Arguments: matches, and whether the component reports its changes.
void BM_ReplaceAllHandler(benchmark::State& state)
{
    UI_TextEditor& editor = *Scene().editor;
    const TextString text = Document("key", state.range(0));
    editor.GetView()->Send(kSetModEventMask, state.range(1) ? kAllModEvents : 0);
    for (auto _ : state) {
        state.PauseTiming();
        editor.SetText(text);
        state.ResumeTiming();
        editor.ReplaceAll("key", "KEY");
    }
    editor.GetView()->Send(kSetModEventMask, kAllModEvents);
    state.counters["matches"] = editor.FindCount("KEY", -1, -1);
}

void BM_ReplaceAllDirect(benchmark::State& state)
{
    UI_TextEditor& editor = *Scene().editor;
    const TextString text = Document("key", state.range(0));
    editor.GetView()->Send(kSetModEventMask, state.range(1) ? kAllModEvents : 0);
    int32_t replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.SetText(text);
        state.ResumeTiming();
        replaced = ReplaceAllDirect(*editor.GetView(), "key", "KEY");
    }
    editor.GetView()->Send(kSetModEventMask, kAllModEvents);
    state.counters["matches"] = replaced;
}

void BM_FindCountHandler(benchmark::State& state)
{
    UI_TextEditor& editor = *Scene().editor;
    editor.SetText(Document("key"));
    int32_t count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = editor.FindCount("key", -1, -1));
    state.counters["matches"] = count;
}

// The count's loop of plain messages.
int32_t FindCountDirect(QELScintillaView& view, const TextString& find)
{
    int32_t count = 0;
    const intptr_t end = view.Send(sci::SCI_GETLENGTH);
    for (intptr_t start = 0;;) {
        view.Send(sci::SCI_SETTARGETSTART, start);
        view.Send(sci::SCI_SETTARGETEND, end);
        const intptr_t position = view.SendText(sci::SCI_SEARCHINTARGET, static_cast<intptr_t>(find.size()), find);
        if (position < 0)
            break;
        ++count;
        start = position + static_cast<intptr_t>(find.size());
    }
    return count;
}

void BM_FindCountDirect(benchmark::State& state)
{
    UI_TextEditor& editor = *Scene().editor;
    editor.SetText(Document("key"));
    int32_t count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = FindCountDirect(*editor.GetView(), "key"));
    state.counters["matches"] = count;
}

// A regular expression over the 100,000 lines of the count above, one match a line.
void BM_RegexFindCountHandler(benchmark::State& state)
{
    UI_TextEditor& editor = *Scene().editor;
    editor.SetText(Document("key"));
    editor.SetSearchFlags(SearchFlag_REGEXP);
    int32_t count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = editor.FindCount("k.y", -1, -1));
    editor.SetSearchFlags(0);
    state.counters["matches"] = count;
}

// A regular expression that fails on one line of letters of the given length, each try at a start running to the
// line's end: the handler's count, and the component's searches as they are.
constexpr const char* kFailingPattern = "[a-z]*x";

UI_TextEditor& LongLine(int64_t letters)
{
    UI_TextEditor& editor = *Scene().editor;
    editor.SetText(TextString(static_cast<std::size_t>(letters), 'a'));
    editor.SetSearchFlags(SearchFlag_REGEXP);
    return editor;
}

void BM_RegexLongLineHandler(benchmark::State& state)
{
    UI_TextEditor& editor = LongLine(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(editor.FindCount(kFailingPattern, -1, -1));
    editor.SetSearchFlags(0);
}

void BM_RegexLongLineDirect(benchmark::State& state)
{
    UI_TextEditor& editor = LongLine(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindCountDirect(*editor.GetView(), kFailingPattern));
    editor.SetSearchFlags(0);
}

}

BENCHMARK(BM_ReplaceAllHandler)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Args({kMatches, 0})
    ->Args({kMatches, 1})
    ->Args({kManyMatches, 0})
    ->Args({kManyMatches, 1});
BENCHMARK(BM_ReplaceAllDirect)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Args({kMatches, 0})
    ->Args({kManyMatches, 0})
    ->Args({2000, 1})
    ->Args({8000, 1});
BENCHMARK(BM_FindCountHandler)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindCountDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegexFindCountHandler)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegexLongLineHandler)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(5000)->Arg(20000)->Arg(1000000);
BENCHMARK(BM_RegexLongLineDirect)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(5000)->Arg(20000);
