#pragma once
// A hub on a recording port whose engine clock is its test's event loop, with hooks that
// log the redraws the recording, field and transport-setting operations make. Ticks are
// run one at a time so that a test knows how far into a step the playhead is.
#include <memory>
#include <string>
#include <vector>

#include "app/base/Knob.h"
#include "app/base/Tavrin.h"
#include "app/transport/Transport.h"
#include "support/RecordingIo.h"

namespace tv8test {

class RecHooks : public tv8::app::UiHooks {
public:
    std::vector<std::string> log;

    void renderAll() override { log.push_back("renderAll"); }
    void renderSteps() override { log.push_back("renderSteps"); }
    void renderStepMods() override { log.push_back("renderStepMods"); }
    void renderSeqParams() override { log.push_back("renderSeqParams"); }
    void renderBank() override { log.push_back("renderBank"); }
    void renderRecUi() override { log.push_back("renderRecUi"); }
    void updateKbSelectedStepLabel() override { log.push_back("kbLabel"); }
    void roll() override { log.push_back("roll"); }
    void knobChanged(const tv8::app::Knob& k) override { log.push_back("knob " + k.id); }

    bool saw(const std::string& name) const
    {
        for (const auto& s : log)
            if (s == name)
                return true;
        return false;
    }
};

struct RecRig {
    RecordingIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    RecHooks hooks;
    std::unique_ptr<tv8::app::Tavrin> hub;

    RecRig() { port.loop = &loop; }

    tv8::app::Tavrin& make()
    {
        hub = std::make_unique<tv8::app::Tavrin>(port, loop, store, &hooks, [] { return 0.25; });
        return *hub;
    }

    // Runs the loop 1 ms at a time until `count` more clock ticks have run: the playhead
    // then stands just after the last of them.
    void ticks(int count)
    {
        const double target = hub->transport().tickCount() + count;
        while (hub->transport().tickCount() < target)
            loop.advanceTo(loop.now + 1);
    }

    tv8::model::Pattern& pattern(int number, int slot = 0)
    {
        return *hub->slots[static_cast<std::size_t>(slot)].song[static_cast<std::size_t>(number - 1)];
    }

    // The notes of a pattern as {s, p, l} triples, in list order.
    std::vector<std::vector<double>> notes(int number, int slot = 0)
    {
        std::vector<std::vector<double>> out;
        for (const auto& n : pattern(number, slot).part.notes)
            out.push_back({n->s, n->p, n->l});
        return out;
    }
};

} // namespace tv8test
