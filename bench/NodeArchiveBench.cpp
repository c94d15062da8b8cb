// A 1,000-node archive built by the node builder, beside the same nodes made and placed in C++.
#include "bench/support/QtScenes.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/ui/UI_NodeBuilder.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <stdexcept>
#include <string>

namespace {

using qelui::ui::RectF;
using qelui::ui::UI_NodeP;

// With the root this makes 1 + 3 * 333 = 1,000 nodes, the figure both benchmarks report.
constexpr int kGroups = 333;

// A root with kGroups sub views, each holding a text and a button: 1,000 nodes.
std::string ArchiveText()
{
    // The groups are stacked 60 units apart. The last starts at 332 * 60 = 19,920 and ends at
    // 19,980, inside the root's height of 20,000.
    std::string text = "<UINodeArchive version=\"1\"><node class=\"UI_SubView\" id=\"root\" rect=\"0 0 800 20000\">";
    for (int group = 0; group < kGroups; ++group) {
        // The group's number goes into all three ids, which keeps them distinct: group7, label7
        // and button7.
        const std::string n = std::to_string(group);
        text += "<node class=\"UI_SubView\" id=\"group" + n + "\" rect=\"0 " + std::to_string(group * 60) +
                " 800 60\"><node class=\"UI_StaticText\" id=\"label" + n +
                "\" rect=\"10 10 300 20\" text=\"Label " + n + "\" fontSize=\"12\"/><node class=\"UI_TextButton\" id=\"button" +
                n + "\" rect=\"320 10 90 20\" text=\"OK\" value=\"0\"/></node>";
    }
    return text + "</node></UINodeArchive>";
}

// Builds the tree that ArchiveText describes, with the same classes, ids, rectangles, texts, font
// size and value. A change to one has to be made in the other, or the two timings no longer
// compare the same work.
UI_NodeP MadeInCode()
{
    UI_NodeP root(new qelui::ui::UI_SubView);
    root->UI_SetNodeID("root");
    root->UI_SetLocalRectF(RectF(0, 0, 800, 20000));
    for (int group = 0; group < kGroups; ++group) {
        const std::string n = std::to_string(group);
        UI_NodeP view(new qelui::ui::UI_SubView);
        view->UI_SetNodeID("group" + n);
        view->UI_SetLocalRectF(RectF(0, static_cast<float>(group * 60), 800, 60));
        boost::intrusive_ptr<qelui::controls::UI_StaticText> label(new qelui::controls::UI_StaticText);
        label->UI_SetNodeID("label" + n);
        label->UI_SetLocalRectF(RectF(10, 10, 300, 20));
        label->SetLabelText(qelcore::utility::UTF8to16("Label " + n));
        label->SetCustomFontSize(12);
        boost::intrusive_ptr<qelui::controls::UI_TextButton> button(new qelui::controls::UI_TextButton);
        button->UI_SetNodeID("button" + n);
        button->UI_SetLocalRectF(RectF(320, 10, 90, 20));
        button->SetLabelText(u"OK");
        button->SetValue(0);
        // The label goes in before the button, the order in which the archive lists them.
        view->ChildPushBack(label);
        view->ChildPushBack(button);
        root->ChildPushBack(view);
    }
    root->UI_Show(true);
    return root;
}

void BM_ArchiveBuilt(benchmark::State& state)
{
    // Called ahead of the loop, so that starting the application is not timed.
    bench::EnsureApplication();
    // The text and the builder are made once. An iteration covers reading the text, building the
    // tree and releasing it, as root goes out of scope at the end of the body.
    const std::string text = ArchiveText();
    const qelui::ui::UI_NodeBuilder builder;
    for (auto _ : state) {
        qelcore::xml::XmlError error;
        UI_NodeP root = builder.BuildFromBytes(text, "bench.xml", error);
        // A null root means the build failed, and the exception carries the reason out of the
        // benchmark instead of letting it time failures.
        if (!root)
            throw std::runtime_error(error.Text());
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["nodes"] = 1 + 3 * kGroups;
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_NodesMadeInCode(benchmark::State& state)
{
    bench::EnsureApplication();
    // The temporary pointer lives to the end of the statement, so the tree is still there when its
    // address is used and is released within the same iteration, as in the archive benchmark.
    for (auto _ : state)
        benchmark::DoNotOptimize(MadeInCode().get());
    state.counters["nodes"] = 1 + 3 * kGroups;
}

}

BENCHMARK(BM_ArchiveBuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodesMadeInCode)->Unit(benchmark::kMillisecond);
