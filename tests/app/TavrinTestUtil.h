#pragma once
// A hub on a recording port, a test's event loop and an in-memory store, with hooks that
// count their notifications. Build the rig, fill `store` if the test needs stored values,
// then call make().
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/base/Knob.h"
#include "app/base/Tavrin.h"
#include "support/RecordingIo.h"

namespace tv8test {

// Counts every notification by name.
class CountingHooks : public tv8::app::UiHooks {
public:
    std::map<std::string, int> count;
    std::vector<std::string> knobIds;

    void renderAll() override { ++count["renderAll"]; }
    void paintSlots() override { ++count["paintSlots"]; }
    void roll() override { ++count["roll"]; }
    void drumFmPaintPanel() override { ++count["drumFmPaintPanel"]; }
    void soundChanged(int /*slot*/) override { ++count["soundChanged"]; }
    void knobChanged(const tv8::app::Knob& k) override
    {
        ++count["knobChanged"];
        knobIds.push_back(k.id);
    }
};

struct HubRig {
    RecordingIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    CountingHooks hooks;
    std::unique_ptr<tv8::app::Tavrin> hub;
    int draws = 0;

    // A hub whose random source counts its draws and returns 0.25.
    tv8::app::Tavrin& make()
    {
        hub = std::make_unique<tv8::app::Tavrin>(port, loop, store, &hooks, [this] {
            ++draws;
            return 0.25;
        });
        return *hub;
    }
};

} // namespace tv8test
