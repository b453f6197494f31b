#pragma once
// A hub for the piano-roll tests: a recording port whose clock is the rig's event loop, so
// preview notes can be checked in loop time, and hooks that count notifications.
#include <memory>
#include <string>
#include <vector>

#include "app/TavrinTestUtil.h"
#include "app/base/PatternNotes.h"
#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "support/RecordingIo.h"

namespace tv8test {

// Notes the loop time of every note on and off it is given.
class PreviewIo : public RecordingIo {
public:
    std::vector<std::string> notes; // "on 60 @0", "off 60 @170"

    void synthPost(int slot, const tv8::app::SlotMessage& m) override
    {
        RecordingIo::synthPost(slot, m);
        if (m.kind == 0 || m.kind == 1)
            notes.push_back((m.kind == 0 ? "on " : "off ") + std::to_string(m.note) + " @" +
                            tv8::json::jsNumber(loop ? loop->now : 0));
    }
};

struct RollRig {
    PreviewIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store{""};
    CountingHooks hooks;
    std::unique_ptr<tv8::app::Tavrin> hub;

    // A started hub showing pattern 1 of slot 1's ORIGINAL, with the port's log cleared.
    tv8::app::Tavrin& make()
    {
        port.loop = &loop;
        hub = std::make_unique<tv8::app::Tavrin>(port, loop, store, &hooks, [] { return 0.25; });
        hub->startAudio();
        port.calls.clear();
        port.notes.clear();
        return *hub;
    }

    tv8::model::Pattern& shown() { return hub->rollSeq(); }

    std::shared_ptr<tv8::model::Note> add(double s, double l, double p, double v = 1)
    {
        auto n = std::make_shared<tv8::model::Note>(tv8::model::Note{s, l, p, v, 0, false, false});
        tv8::app::tv8PutNote(shown(), n);
        return n;
    }

    // Shows CAPTURED while ORIGINAL plays.
    void showCaptured()
    {
        hub->sets().tv8Sets(hub->slots[0]);
        hub->sets().setView("cap");
    }

    std::string playingSet() { return hub->sets().tv8SetName(hub->slots[0], "src"); }
};

} // namespace tv8test
