// Self-test: Steps 82 to 95: arm mode with the wheel sliders and the SPACE pad, the lanes, Escape, REC on
// CAPTURED, no generator in the window, a slot's SOLO against the drums, and the KEY.
// Message thread.
#include <cmath>
#include <optional>
#include <utility>

#include "app/automation/Automation.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/twist/Twist.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/gen/GenOverlay.h"
#include "gui/sections/roll/RollView.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"
#include "sounds/SlotSound.h"

namespace tv8::gui {

namespace {

using selftest::flag;
using selftest::mouse;

// The parts of a gesture sent one at a time, as the arm layer is checked between its press
// and its drag: a press (left button, one click), a drag step (left button, dragged, the
// press as its down position) and a release (no button).
juce::MouseEvent gesture(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, juce::ModifierKeys mods,
                         bool dragged)
{
    // One time stamp serves both as the event time and as the mouse-down time.
    const auto now = juce::Time::getCurrentTime();
    // Pressure 1, no orientation, rotation or tilt, c as both event and originating component, and
    // a click count of 1.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, downAt, now, 1, dragged);
}

// The down position is the press point itself.
void pressAt(juce::Component& c, juce::Point<float> p)
{
    c.mouseDown(gesture(c, p, p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), false));
}

void dragTo(juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    // The earlier press point travels along as the down position.
    c.mouseDrag(gesture(c, to, from, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), true));
}

void releaseAt(juce::Component& c, juce::Point<float> from, juce::Point<float> to, bool dragged)
{
    // An empty modifier set means no button is held.
    c.mouseUp(gesture(c, to, from, juce::ModifierKeys(), dragged));
}

// x + width / 2, y + height / 2 in whole pixels.
juce::Point<int> centreOf(juce::Rectangle<int> r)
{
    // Integer division truncates: a 5-wide rectangle at x 10 gives 12.
    return {r.getX() + r.getWidth() / 2, r.getY() + r.getHeight() / 2};
}

// The centre of c's local bounds in the arm layer's coordinates: the layer covers the main
// view, so a scrolled page moves the point with it.
juce::Point<float> centreIn(const juce::Component& layer, juce::Component& c)
{
    // Converts from c's coordinates into the layer's, so the point follows c wherever the page has
    // scrolled.
    return layer.getLocalPoint(&c, centreOf(c.getLocalBounds())).toFloat();
}

// The middle of step k (counted from 1) in the lanes view's step area.
float stepMiddle(const juce::Component& lanes, double k)
{
    // Divides the width to the right of the names into 16 steps. With 320 px of step area, step 3
    // is 2.5 × 20 = 50 px past the names.
    return static_cast<float>(LanesView::kNameWidth + (k - 0.5) * (lanes.getWidth() - LanesView::kNameWidth) / 16.0);
}

// The hub's index of the lane for id, the last match winning; -1 when there is none.
int laneIndex(const app::Tavrin& hub, const std::string& id)
{
    // Each later match overwrites found, so the last one wins.
    int found = -1;
    for (size_t i = 0; i < hub.automation().lanes().size(); ++i)
        if (hub.automation().lanes()[i].param == id)
            found = static_cast<int>(i);
    return found;
}

// Step k (counted from 1) of lane id in pattern n of the shown list; absent when unset.
std::optional<double> lanePoint(app::Tavrin& hub, double n, const std::string& id, int k)
{
    // Null when pattern n has no data for that lane.
    const model::AutoLaneData* data = hub.automation().laneData(n, id);
    if (data == nullptr || k < 1 || k > 16)
        return std::nullopt;
    return data->points[static_cast<size_t>(k - 1)];
}

// Depth-first, with c tested before its children; the first accepted component ends the search.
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

// Visits c, then every descendant depth-first, visible or not.
template <typename Visit>
void eachInTree(juce::Component& c, Visit&& visit)
{
    visit(c);
    for (auto* child : c.getChildren())
        eachInTree(*child, visit);
}

} // namespace

// With no view, no automation step is registered.
void SelfTest::addAutomationSteps()
{
    if (view == nullptr)
        return;
    // Captured by value: the steps run long after this function returned.
    TavrinView* vp = view;
    // Returns f's result from ctx.read; the steps use it to both read and change the hub.
    auto lockedHub = [this](auto&& f) { return ctx.read(f); };

    // A control dropped on the Automation panel from the arm layer: press at its centre, a
    // drag to the panel's centre, the release there. False, with the press left as it is,
    // when the layer did not pick the control up.
    auto dropOnPanel = [vp](juce::Component& control) {
        // The whole gesture goes to the arm layer, which decides what gets dragged.
        TavrinView& v = *vp;
        ArmLayer& layer = *v.armLayer;
        const juce::Point<float> from = centreIn(layer, control);
        pressAt(layer, from);
        // The press is left without a release here, so the layer may still hold it.
        if (layer.dragged.getComponent() != &control)
            return false;
        const juce::Point<float> to = centreOf(v.autoArea()).toFloat();
        dragTo(layer, from, to);
        releaseAt(layer, from, to, true);
        return true;
    };

    // Step 82. 100000 asks for a scroll far down the page, so the sliders lie under a scrolled
    // page.
    add("armed: PITCH BEND and MOD WHEEL are targets; a drag gives PITCH BEND a lane", 300, [vp, dropOnPanel, lockedHub] {
        TavrinView& v = *vp;
        v.setArmed(true);
        v.viewport.setViewPosition(0, 100000);
        int tagged = 0;
        juce::Component* bend = nullptr;
        // Walks the whole view. Exactly two tagged controls must be found, and one of them must be
        // the bend slider.
        eachInTree(v, [&](juce::Component& c) {
            const std::string id = ArmLayer::idOf(&c);
            if (id == "knobPitchBend" || id == "knobModWheel")
                ++tagged;
            if (id == "knobPitchBend")
                bend = &c;
        });
        if (bend == nullptr || tagged != 2)
            return juce::String("sliders not tagged");
        if (!dropOnPanel(*bend))
            return juce::String("the bend slider is not picked up");
        const bool lane = lockedHub([](app::Tavrin& hub) { return laneIndex(hub, "knobPitchBend") >= 0; });
        return lane ? juce::String() : juce::String("no lane");
    });

    // Step 83. Scrolls back to the top and drops pad 1, whose two axes must each get a lane.
    add("armed: a character pad (SPACE) dragged onto Automation gets a lane for each of its axes", 300,
        [vp, dropOnPanel, lockedHub] {
            TavrinView& v = *vp;
            v.viewport.setViewPosition(0, 0);
            if (!dropOnPanel(*v.pads->pads[1]))
                return juce::String("the pad is not picked up");
            const bool lanes = lockedHub([](app::Tavrin& hub) {
                return laneIndex(hub, synths::padKnobId(1, false)) >= 0 && laneIndex(hub, synths::padKnobId(1, true)) >= 0;
            });
            return lanes ? juce::String() : juce::String("no lanes for SPACE");
        });

    // Step 84.
    add("PITCH BEND lane: a drag shows the value, a double click puts back the default", 300, [this, vp, lockedHub] {
        AutoSection& panel = *vp->autoPanel;
        juce::Component& lanes = panel.lanesComponent();
        // The row showing the edited pattern within the loop range: edited pattern 3 with the loop
        // starting at 1 gives row 2.
        const auto [lane, row] = lockedHub([](app::Tavrin& hub) {
            return std::make_pair(laneIndex(hub, "knobPitchBend"), static_cast<int>(std::trunc(hub.editingSeq - hub.selection().loopLo())));
        });
        if (lane < 0)
            return juce::String("no lane");
        const juce::Rectangle<int> r = panel.laneRow(lane, row);
        if (r.getWidth() < 1 || r.getHeight() < 1)
            return juce::String("no row");
        // Step 3, 4 px below the row's top.
        const juce::Point<float> p(stepMiddle(lanes, 3), static_cast<float>(r.getY() + 4));
        pressAt(lanes, p);
        const juce::String tag = panel.lanesTag();
        // The picture reaches 24 px above the row to take in the value tag.
        snap("lane_value.png", lanes, {r.getX(), r.getY() - 24, r.getWidth(), r.getHeight() + 24});
        // The tag was read while the press was held; the release follows it.
        releaseAt(lanes, p, p, false);
        if (tag != "200 ct")
            return "shown " + tag;
        // A click count of 2 makes it a double click at the same point.
        lanes.mouseDoubleClick(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, &lanes, &lanes, juce::Time::getCurrentTime(), p,
                                                juce::Time::getCurrentTime(), 2, false));
        // -1 when the point is unset, so a missing point fails the 0.5 check.
        const double value = lockedHub([](app::Tavrin& hub) {
            const auto point = lanePoint(hub, hub.editingSeq, "knobPitchBend", 3);
            return point ? *point : -1.0;
        });
        const juce::String after = panel.lanesTag();
        // The default must be stored as 0.5 and shown as "0 ct".
        if (std::abs(value - 0.5) <= 1e-9 && after == "0 ct")
            return juce::String();
        return "after double click " + juce::String(value) + " / " + after;
    });

    // Step 85. Clicks 15 px in from the right end of the lane's name bar, at mid height.
    add("PITCH BEND lane: the x in its name removes the whole lane", 300, [vp, lockedHub] {
        AutoSection& panel = *vp->autoPanel;
        const int lane = lockedHub([](app::Tavrin& hub) { return laneIndex(hub, "knobPitchBend"); });
        if (lane < 0)
            return juce::String("no lane");
        const juce::Rectangle<int> h = panel.laneHead(lane);
        mouse(panel.lanesComponent(),
              {static_cast<float>(h.getX() + h.getWidth() - 15), static_cast<float>(h.getY() + h.getHeight() / 2)}, false,
              false);
        // The SPACE lane made by step 83 must remain.
        const bool ok = lockedHub([](app::Tavrin& hub) {
            return laneIndex(hub, "knobPitchBend") < 0 && laneIndex(hub, "knobPadToneX") >= 0;
        });
        return ok ? juce::String() : juce::String("the lane is still there (or the other one went too)");
    });

    // Step 86.
    add("LOOP range 2-4: each lane shows P2, P3, P4 one under the other; a drag on the P3 row writes P3", 300,
        [this, vp, lockedHub] {
            AutoSection& panel = *vp->autoPanel;
            juce::Component& lanes = panel.lanesComponent();
            const int count = lockedHub([](app::Tavrin& hub) {
                // The range is set here even when the step stops on an empty lane list.
                hub.selection().setLoopRange(2, 4);
                return static_cast<int>(hub.automation().lanes().size());
            });
            // The range stays 2-4 when the step stops here: nothing more is changed.
            if (count == 0)
                return juce::String("no lane");
            // The refresh lays out the rows for the new range.
            lockedHub([&panel](app::Tavrin& hub) { panel.refresh(hub, true); });
            // The picture is at most 162 px per lane tall, within the lanes component.
            snap("lanes_range.png", lanes, {0, 0, lanes.getWidth(), std::min(162 * count, lanes.getHeight())});
            // Row 1 of lane 0 is the second of P2 to P4, that is P3.
            const juce::Rectangle<int> r = panel.laneRow(0, 1);
            if (r.getWidth() <= 0 || r.getHeight() <= 0)
                return juce::String("no P3 row");
            // Step 5, near the row's top; the value written must exceed 0.9.
            mouse(lanes, {stepMiddle(lanes, 5), static_cast<float>(r.getY() + 4)}, false, false);
            const bool written = lockedHub([](app::Tavrin& hub) {
                if (hub.automation().lanes().empty())
                    return false;
                const auto point = lanePoint(hub, 3, hub.automation().lanes()[0].param, 5);
                return point.has_value() && *point > 0.9;
            });
            // Puts the loop back to 1 to 16 whatever the result.
            lockedHub([&panel](app::Tavrin& hub) {
                hub.selection().setLoopRange(1, 16);
                panel.refresh(hub, true);
            });
            return written ? juce::String() : juce::String("P3's step 5 not written");
        });

    // Step 87. Clicks 60 px into the first lane's bar, at mid height.
    add("a lane's bar folds the lane (its rows go) and unfolds it", 300, [this, vp] {
        AutoSection& panel = *vp->autoPanel;
        juce::Component& lanes = panel.lanesComponent();
        const juce::Rectangle<int> h = panel.laneHead(0);
        if (h.getWidth() <= 0 || h.getHeight() <= 0)
            return juce::String("no lane");
        const juce::Point<float> p(static_cast<float>(h.getX() + 60),
                                   static_cast<float>(h.getY()) + static_cast<float>(h.getHeight()) * 0.5f);
        mouse(lanes, p, false, false);
        // Folded means lane 0's first row has no area.
        const juce::Rectangle<int> closed = panel.laneRow(0, 0);
        const bool folded = closed.getWidth() <= 0 || closed.getHeight() <= 0;
        snap("lane_folded.png", lanes, {0, 0, lanes.getWidth(), 140});
        // A second click on the same point unfolds the lane.
        mouse(lanes, p, false, false);
        const juce::Rectangle<int> again = panel.laneRow(0, 0);
        const bool open = again.getWidth() > 0 && again.getHeight() > 0;
        if (folded && open)
            return juce::String();
        return juce::String("folded ") + (folded ? "ok" : "no") + ", open " + (open ? "ok" : "no");
    });

    // Step 88. Sets the knob only; the next step checks it 300 ms later.
    add("MOD WHEEL: its knob moves the head's slider (automation / MIDI)", 300, [lockedHub] {
        lockedHub([](app::Tavrin& hub) { hub.knobs().setKnobById("knobModWheel", 0.6); });
        return juce::String();
    });

    // The 30 Hz refresh of the global controls has moved the slider during the pause.
    add("MOD WHEEL slider follows", 300, [vp, lockedHub] {
        // The hub must give exactly 60 for 0.6, and the slider must be within 1e-6 of 0.6.
        const double perf = lockedHub([](app::Tavrin& hub) { return hub.panel().modWheelPercent(); });
        const double s = vp->globals->modWheel.getValue();
        if (std::abs(s - 0.6) <= 1e-6 && perf == 60)
            return juce::String();
        return "slider " + juce::String(s) + ", perf " + juce::String(perf);
    });

    // Key code 27 is Escape. The view must leave arm mode and hide its layer.
    add("Esc disarms", 300, [this, vp] {
        TavrinView& v = *vp;
        snap("automation_armed.png", v, {});
        v.keyPressed(juce::KeyPress(27, juce::ModifierKeys(), 0));
        return v.armed || v.armLayer->isVisible() ? juce::String("still armed") : juce::String();
    });

    // Step 92. Clicks step 3, 20 px down in the component named "lanes"; the pad's X lane must get
    // a point in the edited pattern.
    add("automation paint", 400, [vp, lockedHub] {
        juce::Component* lanes = selftest::findNamed(*vp, "lanes");
        if (lanes == nullptr)
            return juce::String("no lanes");
        mouse(*lanes, {stepMiddle(*lanes, 3), 20.0f}, false, false);
        const bool point = lockedHub([](app::Tavrin& hub) {
            return lanePoint(hub, hub.editingSeq, "knobPadToneX", 3).has_value();
        });
        return point ? juce::String() : juce::String("no point");
    });

    // Step 93.
    add("CAPTURED shown: REC is dimmed and does not arm (a bubble says why); on ORIGINAL it arms", 300,
        [vp, lockedHub] {
            SeqSection& seq = *vp->seq;
            Btn& rec = seq.btn[SeqSection::Rec];
            auto pressRec = [&rec] {
                if (rec.onClick)
                    rec.onClick();
            };
            // Switches the shown list, then refreshes the section under a second lock.
            auto show = [&](const char* set) {
                lockedHub([set](app::Tavrin& hub) { hub.sets().setLabelClick(set); });
                lockedHub([&seq](app::Tavrin& hub) { seq.refresh(hub, true); });
            };
            auto armed = [&] { return lockedHub([](app::Tavrin& hub) { return hub.input().recArmed(); }); };
            show("cap");
            // Read on CAPTURED; it must be under 0.9.
            const float dim = rec.getAlpha();
            pressRec();
            const bool armedCap = armed();
            show("orig");
            pressRec();
            const bool armedOrig = armed();
            bool ok = false;
            // The third press disarms again, so the run goes on unarmed, and REC must then be
            // fully opaque.
            if (armedOrig) {
                pressRec();
                ok = dim < 0.9f && !armedCap && rec.getAlpha() > 0.99f;
            }
            if (ok)
                return juce::String();
            return "dim " + juce::String(dim) + ", armed on CAPTURED " + flag(armedCap) + ", on ORIGINAL "
                   + flag(armedOrig);
        });

    // Step 94. Any generator overlay, or a button whose text holds "RATOR" in any case, fails the
    // step.
    add("GENERATOR is not in the GUI", 300, [vp, lockedHub] {
        const juce::Component* found = firstInTree(*vp, [](juce::Component& c) {
            if (dynamic_cast<GenOverlay*>(&c) != nullptr)
                return true;
            auto* b = dynamic_cast<juce::Button*>(&c);
            return b != nullptr && b->getButtonText().containsIgnoreCase("RATOR");
        });
        // The hub's generator view must be closed as well.
        const bool closed = found == nullptr && lockedHub([](app::Tavrin& hub) { return !hub.gen().genView().open; });
        return found == nullptr && closed ? juce::String() : juce::String("a GENERATOR button or panel is on screen");
    });

    // Step 95. Solo goes through ctx.act; each check reads back under its own lock.
    add("slot 2's SOLO (the drums silent too); again: off", 200, [this, lockedHub] {
        auto solo = [this](bool on) { ctx.act([on](app::Tavrin& hub) { hub.mix().setSlotSolo(1, on); }); };
        solo(true);
        const bool on = lockedHub([](app::Tavrin& hub) {
            // Slot 1 must not be soloed, and the drums must be silenced by slot 2's solo.
            return hub.slots[1].soloed && !hub.slots[0].soloed && hub.drums().drumsSilenced();
        });
        solo(false);
        const bool off = lockedHub([](app::Tavrin& hub) { return !hub.slots[1].soloed && !hub.drums().drumsSilenced(); });
        if (on && off)
            return juce::String();
        return juce::String("solo ") + (on ? "ok" : "not on") + ", off " + (off ? "ok" : "still on");
    });

    // Step 96's key check.
    add("KEY: C Pentatonic for all slots; the roll darkens the rows off it, a note off it is ringed red", 300,
        [this, vp, lockedHub] {
            SeqSection& seq = *vp->seq;
            ctx.act([](app::Tavrin& hub) {
                // Closes twist when open, shows ORIGINAL, then writes three notes into pattern 3
                // of the active slot.
                if (hub.twist().isOpen())
                    hub.twist().doItToggle();
                hub.sets().setView("orig");
                hub.bankClick(3, false);
                // C pentatonic holds pitch classes 0, 2, 4, 7 and 9. 60 (C) is on it; 61 and 63
                // are not, so two notes are off the key.
                for (const auto& [start, pitch] : {std::pair{0.0, 60.0}, {2.0, 61.0}, {6.0, 63.0}}) {
                    model::Note note;
                    note.s = start;
                    note.l = 2;
                    note.p = pitch;
                    note.v = 1;
                    hub.edit().putNote(hub.activeSlot, 3, note);
                }
            });
            // Picked synchronously, so the model has the scale before the refresh. The check
            // expects item id 6 to give scale 5.
            seq.keyScale.setSelectedId(6, juce::sendNotificationSync);
            lockedHub([&seq](app::Tavrin& hub) { seq.refresh(hub, true); });
            // The section's row as the page shows it: the KEY selects live in a host above the
            // section, so a picture of the section alone would be empty there.
            snap("key_params.png", vp->pageComponent,
                 vp->pageComponent.getLocalArea(&seq, juce::Rectangle<int>(0, 130, seq.getWidth(), 80)));
            snap("roll_key.png", seq.rollComponent(), {});
            // A five-note key and two off-key notes, matching the notes written above.
            const bool keyOk = lockedHub([](app::Tavrin& hub) {
                if (!hub.edit().keyOn() || hub.edit().keyScale() != 5 || hub.rollSeqPtr() == nullptr)
                    return false;
                return hub.edit().keyPcsOf(hub.rollSeq()).size() == 5 && hub.edit().rollOffKey() == 2;
            });
            const Btn& fit = seq.scaleToGrid;
            // The button must be shown and enabled, and its text must carry the off-key count, 2.
            if (keyOk && fit.isVisible() && fit.isEnabled() && fit.getButtonText() == "SCALE TO GRID (2)")
                return juce::String();
            return "KEY / the button: " + fit.getButtonText();
        });
}

} // namespace tv8::gui
