// SceneTiming.cpp: frames per second of a scene driver run as a command.
#include "bench/support/SceneTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace threed::bench {

namespace {

// The best wall time of three runs of `command`; negative when one fails.
double secondsOf(const std::string& command)
{
    double best = 1e30;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return -1.0;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}

double sceneFramesPerSecond(const std::string& environment, const std::string& program,
                            const std::filesystem::path& one, const std::filesystem::path& many, int extra,
                            const std::filesystem::path& out)
{
    const std::string prefix = environment + " '" + program + "' ";
    const double single = secondsOf(prefix + "'" + one.string() + "' '" + out.string() + "'");
    const double repeated = secondsOf(prefix + "'" + many.string() + "' '" + out.string() + "'");
    if (single < 0 || repeated < 0 || repeated <= single)
        return 0.0;
    return double(extra) / (repeated - single);
}

}
