// The redrawn-regions stage of 5,000 region nodes in the program (offscreen, a probe of
// bench/scripts/regions_draw.lua: each drawing mode and the plain script loop), beside a C++ loop that fills and
// strokes the same rectangles on the same toolkit surface: p50 and p95 of 10 paints each, in process time as the
// probe measures.
#include "bench/support/BindingsState.h"
#include "platform/testenv/PrivateFolders.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qelui::vellam::ColorRGBA;
using qelui::vellam::RectF;

constexpr int kPaints = 10;

// The rectangles the probe painted, in surface pixels ("left top width height" a line).
std::vector<RectF> readRects(const fs::path& path)
{
    std::vector<RectF> rects;
    std::ifstream in(path);
    for (float left, top, width, height; in >> left >> top >> width >> height;)
        rects.emplace_back(left, top, width, height);
    return rects;
}

// One fill and one one-pixel stroke of a four-segment path per rectangle, flushed, as the script loop draws them.
void nativeLoop(const std::vector<RectF>& rects)
{
    qelui::vellam::SupplierInterface* supplier = qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
    const qelui::vellam::SurfaceP surface = supplier->CreateOffscreenSurface(960, 540, false);
    const ColorRGBA fill{1, 1, 1, 0.5f}, stroke{0, 0, 0, 1};
    const qelui::vellam::PenP pen = supplier->NewPen(stroke, 1);
    std::vector<double> samples;
    for (int paint = 0; paint < kPaints; ++paint) {
        const std::clock_t start = std::clock();
        for (const RectF& r : rects) {
            surface->FillRect(r, fill);
            const qelui::vellam::PathP path = supplier->NewPath();
            path->MoveTo({r.left, r.top});
            path->LineTo({r.left + r.width, r.top});
            path->LineTo({r.left + r.width, r.top + r.height});
            path->LineTo({r.left, r.top + r.height});
            path->LineTo({r.left, r.top});
            surface->StrokePath(*path, *pen);
        }
        surface->Flush();
        samples.push_back(1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double p) { return samples[std::max<size_t>(1, size_t(std::ceil(samples.size() * p))) - 1]; };
    std::printf("  %-28s p50 %8.3f ms  p95 %8.3f ms  (%zu rectangles)\n", "C++ fill and stroke loop", at(0.5),
                at(0.95), rects.size());
}

}

int main()
{
    const platform::testenv::PrivateFolders folders;
    ::setenv("PELISCA_PORT", "0", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path rects = folders.Temp() / "rects.txt";
    ::setenv("REGIONS_RECTS", rects.c_str(), 1);
    const std::string command = std::string(PELISCA) + " --testtype probe --testsuite " BENCH_SCRIPTS "/regions_draw.lua";
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    if (status == 0) {
        bench::StartBindingsApplication();
        nativeLoop(readRects(rects));
    }
    return status == 0 ? 0 : 1;
}
