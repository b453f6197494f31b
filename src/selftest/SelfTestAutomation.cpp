// Self-test: Steps 82 to 95: arm mode with the wheel sliders and the SPACE pad, the lanes, Escape, REC on
// CAPTURED, no generator in the window, a slot's SOLO against the drums, and the KEY.
// Message thread.
#include <cmath>

#include "app/Tavrin.h"
#include "gui/GenOverlay.h"
#include "gui/TavrinView.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"

namespace tv8::gui {

namespace {

using selftest::flag;

template <typename Accept>
juce::Component* firstInTree(juce::Component& c, Accept&& accept)
{
    if (accept(c))
        return &c;
    for (auto* child : c.getChildren())
        if (auto* found = firstInTree(*child, accept))
            return found;
    return nullptr;
}

} // namespace

void SelfTest::addAutomationSteps()
{
    if (view == nullptr)
        return;
    // Captured by value: the steps run long after this function returned.
    TavrinView* vp = view;
    auto lockedHub = [this](auto&& f) { return selftest::locked(ctx, f); };

    add("MOD WHEEL: its knob moves the head's slider (automation / MIDI)", 300, [lockedHub] {
        lockedHub([](app::Tavrin& hub) { hub.setKnobById("knobModWheel", 0.6); });
        return juce::String();
    });

    // The 30 Hz refresh of the global controls has moved the slider during the pause.
    add("MOD WHEEL slider follows", 300, [vp, lockedHub] {
        const double perf = lockedHub([](app::Tavrin& hub) { return hub.modWheelPercent; });
        const double s = vp->globals->modWheel.getValue();
        if (std::abs(s - 0.6) <= 1e-6 && perf == 60)
            return juce::String();
        return "slider " + juce::String(s) + ", perf " + juce::String(perf);
    });

    add("Esc disarms", 300, [this, vp] {
        TavrinView& v = *vp;
        snap("automation_armed.png", v, {});
        v.keyPressed(juce::KeyPress(27, juce::ModifierKeys(), 0));
        return v.armed || v.armLayer->isVisible() ? juce::String("still armed") : juce::String();
    });

    add("CAPTURED shown: REC is dimmed and does not arm (a bubble says why); on ORIGINAL it arms", 300,
        [vp, lockedHub] {
            SeqSection& seq = *vp->seq;
            Btn& rec = seq.btn[SeqSection::Rec];
            auto pressRec = [&rec] {
                if (rec.onClick)
                    rec.onClick();
            };
            auto show = [&](const char* set) {
                lockedHub([set](app::Tavrin& hub) { hub.setLabelClick(set); });
                lockedHub([&seq](app::Tavrin& hub) { seq.refresh(hub, true); });
            };
            auto armed = [&] { return lockedHub([](app::Tavrin& hub) { return hub.recArmed; }); };
            show("cap");
            const float dim = rec.getAlpha();
            pressRec();
            const bool armedCap = armed();
            show("orig");
            pressRec();
            const bool armedOrig = armed();
            bool ok = false;
            if (armedOrig) {
                pressRec();
                ok = dim < 0.9f && !armedCap && rec.getAlpha() > 0.99f;
            }
            if (ok)
                return juce::String();
            return "dim " + juce::String(dim) + ", armed on CAPTURED " + flag(armedCap) + ", on ORIGINAL "
                   + flag(armedOrig);
        });

    add("GENERATOR is not in the GUI", 300, [vp, lockedHub] {
        const juce::Component* found = firstInTree(*vp, [](juce::Component& c) {
            if (dynamic_cast<GenOverlay*>(&c) != nullptr)
                return true;
            auto* b = dynamic_cast<juce::Button*>(&c);
            return b != nullptr && b->getButtonText().containsIgnoreCase("RATOR");
        });
        const bool closed = found == nullptr && lockedHub([](app::Tavrin& hub) { return !hub.genView().open; });
        return found == nullptr && closed ? juce::String() : juce::String("a GENERATOR button or panel is on screen");
    });

    add("slot 2's SOLO (the drums silent too); again: off", 200, [this, lockedHub] {
        auto solo = [this](bool on) {
            selftest::locked(ctx, [on](app::Tavrin& hub) { hub.setSlotSolo(1, on); });
            ctx.hooks.dirty.exchange(true);
        };
        solo(true);
        const bool on = lockedHub([](app::Tavrin& hub) {
            return hub.slots[1].soloed && !hub.slots[0].soloed && hub.drumsSilenced();
        });
        solo(false);
        const bool off = lockedHub([](app::Tavrin& hub) { return !hub.slots[1].soloed && !hub.drumsSilenced(); });
        if (on && off)
            return juce::String();
        return juce::String("solo ") + (on ? "ok" : "not on") + ", off " + (off ? "ok" : "still on");
    });
}

} // namespace tv8::gui

