// Five frames of 1000 us with nested categorised spans, memory, GPU, CPU, draw calls, events and samples.
#pragma once

#include "telemetry/queries/tests/support/StatisticsRun.h"

namespace telemetry::testing {

// Frame 0 carries every value metric; frame 1 events and a span that runs on into frame 2, whose
// first node it is (frame 2 has no node of its own at its start); frame 4 is the run's last.
// Samples: at 50 before any script (no context), at 250 and 1500 inside a script span (attributed
// by their innermost function), at 470 and 700 after the script (attributed by ".rend.gl.swap").
template <typename Feed>
void feedFrame0(Feed& run)
{
    run.enter(0);
    for (const auto& [name, v] : {std::pair<const char*, int32_t>{".mem.used", 5000}, {".mem.bitmap", 2000},
                                  {".mem.bitmap.data", 1500}, {".mem.bytearray", 800},
                                  {".mem.bytearray.brisal", 1200}, {".mem.managed", 300}, {".mem.total", 9000},
                                  {".3d.resource.mem.vertexbuffer", 4096}, {".3d.resource.mem.texture", 8192},
                                  {".3d.resource.drawCalls", 10}, {".sampler.medianInterval", 500}})
        run.value(name, v);
    run.real(".3d.resource.mem.texture.compressed", 1024.7);
    run.real(".player.cpu", 0.37);
    run.sample(50, {1});
    run.span(".rend.text.draw", 200, 300);
    run.span(".zq.doframe", 100, 400);
    run.sample(250, {3, 1});
    run.span(".rend.gl.swap", 450, 480);
    run.sample(470, {2, 1});
    run.span(".rend.text.layout", 600, 650);
    run.span(".rend.draw", 500, 800);
    run.present();
    run.sample(700, {2, 1});
}

template <typename Feed>
void feedFrames1And2(Feed& run)
{
    run.enter(1000);
    run.frame(1);
    run.value(".mem.used", 6000);
    run.value(".3d.resource.drawCalls", 20);
    run.real(".player.cpu", -1.0);
    run.mark(".player.mouse.down", 1100);
    run.mark(".player.mouse.down", 1150);
    run.text(".trace", "hello");
    run.span(".rend.text.draw", 1300, 1400);
    run.span(".zq.doframe", 1200, 1600);
    run.sample(1500, {1});
    run.span(".rend.text.a", 1860, 1900);
    run.mark(".player.timer.tick", 2000);
    run.frame(2);
    run.span(".rend.text.c", 1950, 2050);
    run.span(".rend.text.b", 2060, 2100);
    run.span(".rend.long", 1850, 2150);
    run.span(".rend.draw", 2200, 2500);
    run.present();
    run.value(".mem.used", 7000);
}

template <typename Feed>
void feedFiveFrames(Feed& run)
{
    static constexpr char names[] = "pkg.Game::Player/update\0pkg.Game::Player/draw\0lib.Tween::Engine/step";
    run.methodNames(std::string(names, sizeof names));
    feedFrame0(run);
    feedFrames1And2(run);
    run.enter(3000);
    run.frame(3);
    run.value(".mem.used", 4000);
    run.span(".rend.gl.swap", 3100, 3300);
    run.enter(4000);
    run.frame(4);
    run.span(".zq.doframe", 4100, 4300);
    run.finish();
}

class FiveFrameRun : public StatisticsRun {
public:
    FiveFrameRun()
    {
        translator.translations["pkg.Game::Player/update"] = {"update", "", "", "", "pkg.Game", "pkg"};
        translator.translations["lib.Tween::Engine/step"] = {"step", "", "", "", "lib.Tween", std::nullopt};
        translator.translations[".rend.gl.swap"] = {"swap", "", "", "", "GPU wait", std::nullopt};
        feedFiveFrames(*this);
    }
};

}
