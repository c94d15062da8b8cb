// The layout solver on generated dialogs of label-and-field rows: time per view and rounds of guide alignment.
#include "qellua/layout/LayoutSolver.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace morvane;

// A view of fixed extents that keeps what it is given.
class FixedPlaceable : public poly_placeable_interface {
public:
    // Only the horizontal slice gets guides, so the generated views report none of their own in
    // the vertical direction.
    FixedPlaceable(std::int32_t width, std::int32_t height, Guides guides)
    {
        extents_.slices[kHorizontal].length = width;
        extents_.slices[kHorizontal].guides = std::move(guides);
        extents_.slices[kVertical].length = height;
    }

    // The answer is the same at every call, so repeated solves start from the same measurements.
    void MeasureExtents(Extents& extents) override { extents = extents_; }
    void ApplyPlacement(const SlicePlacement& horizontal, const SlicePlacement& vertical) override
    {
        x_ = horizontal.position;
        y_ = vertical.position;
    }

private:
    Extents extents_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

// A column of rows, each a label that reports a guide at its right end and a field that fills the rest.
struct GeneratedDialog {
    LayoutSolver solver;
    std::vector<FixedPlaceable> placeables;

    explicit GeneratedDialog(std::int64_t views)
    {
        // The root is one view and each row adds three: the line, its label and its field. For
        // 1,000 views that is 333 rows, which make 1 + 3 * 333 = 1,000.
        const std::int64_t rows = (views - 1) / 3;
        // The solver is handed the addresses of the elements, so the vector must not reallocate
        // while it is filled. Two placeables a row is exactly what the loop adds; a further view
        // per row needs a larger reserve.
        placeables.reserve(std::size_t(rows * 2));
        LayoutAttributes column;
        column.placement = Placement::Column;
        column.spacing = {4};
        column.slices[kHorizontal].margin = {8, 8};
        const LayoutPosition root = solver.AddView({}, column, true, nullptr);
        LayoutAttributes row;
        row.placement = Placement::Row;
        row.spacing = {0, 6};
        LayoutAttributes field;
        field.slices[kHorizontal].alignment = Alignment::LeadingFill;
        for (std::int64_t i = 0; i < rows; ++i) {
            const LayoutPosition line = solver.AddView(root, row, true, nullptr);
            // Widths run from 40 to 40 + 36 * 3 = 148 and repeat every 37 rows, so neighbouring
            // rows put their label guides at different places.
            const std::int32_t labelWidth = 40 + std::int32_t(i % 37) * 3;
            placeables.emplace_back(labelWidth, 16, Guides{labelWidth});
            solver.AddView(line, LayoutAttributes{}, false, &placeables.back());
            // The field's guide is at 0, its left edge, where the label's is at its full width.
            placeables.emplace_back(120, 20, Guides{0});
            solver.AddView(line, field, false, &placeables.back());
        }
    }
};

void SolveGeneratedDialog(benchmark::State& state)
{
    // The dialog is built once, outside the timed loop, and the same solver is solved again at
    // each iteration.
    GeneratedDialog dialog(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(dialog.solver.Solve(0, 0, 0));
    const double views = double(dialog.solver.Count());
    state.counters["views"] = views;
    // The library multiplies the views by the iterations, divides by the time and inverts the
    // result, which gives seconds per view: 1,000 views in 1 ms show as 1 us.
    state.counters["time_per_view"] =
        benchmark::Counter(views, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["guide_iterations_h"] = double(dialog.solver.GuideIterations(kHorizontal));
    state.counters["guide_iterations_v"] = double(dialog.solver.GuideIterations(kVertical));
    state.SetComplexityN(state.range(0));
}

// The three sizes are fitted to a linear cost, with the requested view count as N.
BENCHMARK(SolveGeneratedDialog)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
