// Per-frame costs of the sound browser and the player row with the factory sounds and 50 user
// sounds: the browser's refresh with nothing changed and after a library change (the
// rebuild), the player row's refresh (each their share of the main view's hold of the hub
// lock), and both paints at scale 1.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

#include "GuiInit.h"
#include "gui/GuiRig.h"
#include "gui/sections/player/PlayerSection.h"
#include "gui/sections/player/SoundBrowser.h"
#include "sounds/SoundLibrary.h"

namespace {

// A rig whose library holds 50 user sounds besides the factory ones.
struct Rig {
    tv8test::GuiRig rig;
    Rig()
    {
        tv8bench::lookOnce();
        std::lock_guard lock(rig.hub().mutex);
        std::vector<tv8::synths::SoundPreset> users;
        for (int i = 0; i < 50; ++i) {
            tv8::synths::SoundPreset s = rig.hub().slots[0].sound;
            s.name = "Mine " + std::to_string(i);
            users.push_back(s);
        }
        tv8::synths::library::replaceUserSounds(users);
    }
};

void BrowserRefresh(benchmark::State& state)
{
    Rig r;
    tv8::gui::SoundBrowser b(r.rig.ctx);
    b.setBounds(0, 0, 258, 246);
    const bool rebuild = state.range(0) != 0;
    std::lock_guard lock(r.rig.hub().mutex);
    b.refresh(r.rig.hub(), true);
    for (auto _ : state) {
        if (rebuild)
            b.libraryVersion = -1; // as after a library change
        b.refresh(r.rig.hub(), false);
    }
}
BENCHMARK(BrowserRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PlayerRefresh(benchmark::State& state)
{
    Rig r;
    tv8::gui::PlayerSection p(r.rig.ctx);
    p.setBounds(0, 0, 560, 248);
    std::lock_guard lock(r.rig.hub().mutex);
    for (auto _ : state)
        p.refresh(r.rig.hub(), true);
}
BENCHMARK(PlayerRefresh)->Unit(benchmark::kMicrosecond);

void paintLoop(benchmark::State& state, juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (auto _ : state)
        c.paintEntireComponent(g, true);
}

void BrowserPaint(benchmark::State& state)
{
    Rig r;
    tv8::gui::SoundBrowser b(r.rig.ctx);
    b.setBounds(0, 0, 258, 246);
    {
        std::lock_guard lock(r.rig.hub().mutex);
        b.refresh(r.rig.hub(), true);
    }
    paintLoop(state, b);
}
BENCHMARK(BrowserPaint)->Unit(benchmark::kMicrosecond);

void PlayerPaint(benchmark::State& state)
{
    Rig r;
    tv8::gui::PlayerSection p(r.rig.ctx);
    p.setBounds(0, 0, 560, 248);
    {
        std::lock_guard lock(r.rig.hub().mutex);
        p.refresh(r.rig.hub(), true);
    }
    paintLoop(state, p);
}
BENCHMARK(PlayerPaint)->Unit(benchmark::kMicrosecond);

} // namespace
