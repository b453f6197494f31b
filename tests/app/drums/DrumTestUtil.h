#pragma once
// A hub for the drum machine's tests: a recording port whose clock is the test's event loop,
// hooks that count the drum notifications, and a random source that counts its draws.
#include <memory>
#include <string>
#include <vector>

#include "app/base/Knob.h"
#include "app/base/Tavrin.h"
#include "support/RecordingIo.h"

namespace tv8test {

class DrumHooks : public tv8::app::UiHooks {
public:
    int grid = 0;
    int fmPanel = 0;
    void renderDrumGrid() override { ++grid; }
    void drumFmPaintPanel() override { ++fmPanel; }
    std::vector<std::string> knobIds;
    void knobChanged(const tv8::app::Knob& k) override { knobIds.push_back(k.id); }
};

struct DrumRig {
    RecordingIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    DrumHooks hooks;
    std::unique_ptr<tv8::app::Tavrin> hub;
    long draws = 0;

    DrumRig() { port.loop = &loop; }

    // Stored values go in under "v3-bench:" + key before make().
    void stored(const std::string& key, const std::string& text) { store.setItem("v3-bench:" + key, text); }
    std::optional<std::string> item(const std::string& key) const { return store.getItem("v3-bench:" + key); }

    tv8::app::Tavrin& make()
    {
        hub = std::make_unique<tv8::app::Tavrin>(port, loop, store, &hooks, [this] {
            ++draws;
            return 0.25;
        });
        return *hub;
    }

    tv8::model::DrumKit& lanes(int pattern)
    {
        return hub->slots[0].song[static_cast<std::size_t>(pattern - 1)]->drums;
    }
};

} // namespace tv8test
