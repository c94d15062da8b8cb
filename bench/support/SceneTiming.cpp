// SceneTiming.cpp: frames per second of scene drivers run as commands, in turns.
#include "bench/support/SceneTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace threed::bench {

namespace {

// One run on two clocks. A failed run has -1 in both, so the failure reaches the wall and the
// processor figures alike.
struct RunTime {
    double wall;  // negative when the run failed
    double processor;
};

// A running total over child processes that have ended and been waited for. It means something
// only as a difference between two readings.
double childProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The wall and processor time of one run of `command`.
RunTime timeOf(const std::string& command)
{
    const double processor = childProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    // std::system waits for the command, which brings its processor time into the children's total
    // before the second reading. Any status but 0 counts as a failure.
    if (std::system(command.c_str()) != 0)
        return {-1.0, -1.0};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            childProcessorSeconds() - processor};
}

// The environment stays unquoted so that the shell reads it as assignments, while the quotes keep
// paths with spaces whole: A=1 'driver' 'scene' 'out'.
std::string commandFor(const SceneSide& side, const std::filesystem::path& scene, const std::filesystem::path& out)
{
    return side.environment + " '" + side.program + "' '" + scene.string() + "' '" + out.string() + "'";
}

// Keeps the best of the runs so far; a failed run spoils the side.
void keep(double& best, double seconds, bool first)
{
    // The -1 sticks: runs of 3.2, -1 and 2.9 seconds leave -1. `first` is needed because `best`
    // starts at 0, which no real run would beat.
    if (seconds < 0 || best < 0)
        best = -1.0;
    else if (first || seconds < best)
        best = seconds;
}

}

double BestRuns::framesPerSecond(int extra) const
{
    // Guards the division too. With 0.5 s for one frame, 2.5 s for many and 20 extra frames, the
    // rate is 20 / 2 = 10.
    if (one < 0 || many < 0 || many <= one)
        return 0.0;
    return double(extra) / (many - one);
}

std::vector<SceneTimes> timeInTurns(const std::vector<SceneSide>& sides, int rounds, const std::filesystem::path& out,
                                    const std::function<void(int)>& alongside)
{
    // Entry i belongs to sides[i], and callers pair them by that index.
    std::vector<SceneTimes> times(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            const RunTime one = timeOf(commandFor(sides[i], sides[i].one, out));
            const RunTime many = timeOf(commandFor(sides[i], sides[i].many, out));
            keep(times[i].bestOne, one.wall, round == 0);
            keep(times[i].bestMany, many.wall, round == 0);
            keep(times[i].processor.one, one.processor, round == 0);
            keep(times[i].processor.many, many.processor, round == 0);
            std::printf("  round %d  %-28s 1 frame %7.3f s (processor %7.3f s), %2d frames %7.3f s (processor %7.3f s)\n",
                        round + 1, sides[i].label.c_str(), one.wall, one.processor, 1 + sides[i].extra, many.wall,
                        many.processor);
            // Shows each line as soon as its runs end, even when the output goes to a pipe or
            // file.
            std::fflush(stdout);
        }
        if (alongside)
            alongside(round);
    }
    return times;
}

std::string rateText(const SceneSide& side, const BestRuns& times)
{
    char text[96];
    // Failure is tested first, since a `many` of -1 would otherwise pass for a run that took no
    // longer than one frame.
    if (times.one < 0 || times.many < 0)
        std::snprintf(text, sizeof text, "no rate: a run failed");
    else if (times.many <= times.one)
        std::snprintf(text, sizeof text, "no rate: %d frames took no longer than 1", 1 + side.extra);
    else
        std::snprintf(text, sizeof text, "%8.3f frames/s", times.framesPerSecond(side.extra));
    return text;
}

std::string rateText(const SceneSide& side, const SceneTimes& times)
{
    return rateText(side, BestRuns{times.bestOne, times.bestMany});
}

}
