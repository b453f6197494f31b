#pragma once
// A hub whose engine clock is its test's event loop (time = loop now / 1000), on a
// recording port, with a played-event recorder and hooks that log their calls. The random
// source plays back `script` first, then returns 0.25; every draw is counted.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Tavrin.h"
#include "support/RecordingIo.h"

namespace tv8test {

class LogHooks : public tv8::app::UiHooks {
public:
    std::vector<std::string> log;

    void renderAll() override { log.push_back("renderAll"); }
    void renderSteps() override { log.push_back("renderSteps"); }
    void updateStepsState() override { log.push_back("updateStepsState"); }
    void playState(bool on) override { log.push_back(on ? "playState(1)" : "playState(0)"); }
    void renderDrumPlayingColumn(int step) override
    {
        log.push_back("drumColumn(" + std::to_string(step) + ")");
    }
};

struct TransportRig {
    RecordingIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    LogHooks hooks;
    std::unique_ptr<tv8::app::Tavrin> hub;
    std::vector<double> script;
    std::size_t draws = 0;
    std::vector<tv8::app::Tavrin::PlayedEvent> played;

    TransportRig() { port.loop = &loop; }

    tv8::app::Tavrin& make()
    {
        hub = std::make_unique<tv8::app::Tavrin>(port, loop, store, &hooks, [this] {
            const std::size_t i = draws++;
            return i < script.size() ? script[i] : 0.25;
        });
        hub->playedHook = [this](const tv8::app::Tavrin::PlayedEvent& e) { played.push_back(e); };
        return *hub;
    }

    // Advances the event loop, and so the engine clock, by ms.
    void run(double ms) { loop.advanceTo(loop.now + ms); }

    tv8::model::Pattern& pattern(int slot, int number)
    {
        return *hub->slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(number - 1)];
    }

    std::vector<tv8::app::Tavrin::PlayedEvent> playedOf(int kind) const
    {
        std::vector<tv8::app::Tavrin::PlayedEvent> out;
        for (const auto& e : played)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    // The note messages posted to one slot: {kind, note, value, time}.
    std::vector<std::vector<double>> posts(int slot) const
    {
        std::vector<std::vector<double>> out;
        for (const PortCall& c : port.of("synthPost"))
            if (c.args[0] == slot)
                out.push_back({c.args[1], c.args[2], c.args[3], c.args[4]});
        return out;
    }
};

// A whole-number note, as the piano roll writes them.
inline tv8::model::Note note(double s, double p, double l = 1, double v = 1, double r = 0)
{
    tv8::model::Note n;
    n.s = s;
    n.p = p;
    n.l = l;
    n.v = v;
    n.r = r;
    return n;
}

} // namespace tv8test
