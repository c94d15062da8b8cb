// SceneTiming.cpp: frames per second of scene drivers run as commands, in turns.
#include "bench/support/SceneTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace threed::bench {

namespace {

// The wall time of one run of `command`; negative when it fails.
double secondsOf(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string commandFor(const SceneSide& side, const std::filesystem::path& scene, const std::filesystem::path& out)
{
    return side.environment + " '" + side.program + "' '" + scene.string() + "' '" + out.string() + "'";
}

// Keeps the best of the runs so far; a failed run spoils the side.
void keep(double& best, double seconds, bool first)
{
    if (seconds < 0 || best < 0)
        best = -1.0;
    else if (first || seconds < best)
        best = seconds;
}

}

double SceneTimes::framesPerSecond(int extra) const
{
    if (bestOne < 0 || bestMany < 0 || bestMany <= bestOne)
        return 0.0;
    return double(extra) / (bestMany - bestOne);
}

std::vector<SceneTimes> timeInTurns(const std::vector<SceneSide>& sides, int rounds,
                                    const std::filesystem::path& out)
{
    std::vector<SceneTimes> times(sides.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < sides.size(); ++i) {
            const double one = secondsOf(commandFor(sides[i], sides[i].one, out));
            const double many = secondsOf(commandFor(sides[i], sides[i].many, out));
            keep(times[i].bestOne, one, round == 0);
            keep(times[i].bestMany, many, round == 0);
            std::printf("  round %d  %-28s 1 frame %7.3f s, %2d frames %7.3f s\n", round + 1, sides[i].label.c_str(),
                        one, 1 + sides[i].extra, many);
            std::fflush(stdout);
        }
    return times;
}

std::string rateText(const SceneSide& side, const SceneTimes& times)
{
    char text[96];
    if (times.bestOne < 0 || times.bestMany < 0)
        std::snprintf(text, sizeof text, "no rate: a run failed");
    else if (times.bestMany <= times.bestOne)
        std::snprintf(text, sizeof text, "no rate: %d frames took no longer than 1", 1 + side.extra);
    else
        std::snprintf(text, sizeof text, "%8.3f frames/s", times.framesPerSecond(side.extra));
    return text;
}

}
