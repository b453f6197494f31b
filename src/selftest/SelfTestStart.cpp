// Self-test steps of the start group: the window as it starts, the Automation panel widening
// it, PLAY and STOP, the slot pills, the drum grid and the drum knobs, the DRUM DELAY lamp,
// the stage with the panel open, the computer keyboard and the grid's velocity gestures.
// The tempo knob and the piano roll with its velocity strip come from the sequencer section.
// Message thread.
#include <cmath>
#include <sstream>

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/input/Input.h"
#include "app/slots/Panel.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "gui/page/TavrinView.h"
#include "gui/widgets/Knobs.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"

namespace tv8::gui {

namespace {

using selftest::findButton;
using selftest::findKnob;
using selftest::findNamed;
using selftest::flag;
using selftest::mouse;
using selftest::press;
using selftest::rectText;

// Step 6 of the BD lane in the drum pattern shown; a pattern without the lane is not hit.
bool bdStepSix(app::Tavrin& hub)
{
    // drumViewNum is read as a 1-based position in the drum pattern list and truncated, so a view
    // number of 2.7 picks the second pattern.
    const auto& list = hub.tv8DrumArr();
    const double n = std::trunc(hub.transport().drumViewNum());
    // The negated range test also rejects NaN, because every comparison with NaN is false. A
    // number of 0 or one past the list's end returns false without indexing, and so does an empty
    // slot in the list.
    if (!(n >= 1 && n <= static_cast<double>(list.size())) || !list[static_cast<size_t>(n) - 1])
        return false;
    // Lane 0 is the lane the function treats as BD; has_value on the next line covers a pattern
    // that lacks it.
    const auto& lane = list[static_cast<size_t>(n) - 1]->drums[0];
    // pattern[5] is step 6 counted from 1, which is the step the drum-grid toggle step clicks.
    return lane.has_value() && lane->pattern[5];
}

// Notes of the pattern the roll shows; 0 when it shows none.
int rollNoteCount(app::Tavrin& hub)
{
    // Null when the roll shows no pattern, which gives a count of 0 rather than a dereference.
    const auto pattern = hub.rollSeqPtr();
    return pattern ? static_cast<int>(pattern->part.notes.size()) : 0;
}

// The x of the middle of a step (0-based, plus a fraction) on a view whose step area starts at
// left: the step width is taken in whole pixels first, as the views lay their columns out.
float stepX(int width, int left, float step)
{
    // Example: a view 844 wide with left 44 has 800 / 16 = 50 per step, so step 3.5 (the middle of
    // the fourth step) lands at 50 * 3.5 + 44 = 219.
    return static_cast<float>(width - left) / 16.0f * step + static_cast<float>(left);
}

} // namespace

// The groups are registered in this fixed order, and each group's steps start from the state the
// earlier ones leave. The Twist group, for example, expects TWIST IT open on CAPTURED, so the
// order of these calls is part of what is tested.
void SelfTest::build()
{
    // Registers this file's steps; with no view it registers none.
    addStartSteps();
    addDevelopSteps();
    addTwistSteps();
    addSoundSteps();
    addAutomationSteps();
    addFileSteps();
    addAuditSteps();
}

void SelfTest::addStartSteps()
{
    // Without a view there is no window to click or snapshot, so no start steps are added.
    if (view == nullptr)
        return;
    // Captured by value: the steps run long after this function returned.
    TavrinView* vp = view;
    // Only the address of the pills is kept, so the top bar has to outlive every step that uses
    // pp.
    auto* pp = &view->topBar->pills;
    // Hands f to ctx.read and returns its result. Every model query below goes through this, and
    // because it captures this, the steps must run while the SelfTest lives.
    auto lockedHub = [this](auto&& f) { return ctx.read(f); };

    // Each step returns an empty String when its checks hold and a short text of what it found
    // otherwise.
    add("start: Tavrin alone, the window as wide as it (no strips beside it)", 100, [this, vp] {
        TavrinView& v = *vp;
        snap("start_alone.png", v, {});
        // 917 is the column's x of 20, plus the 877 width the stage step expects for the column,
        // plus 20 more. The Automation panel must also still be closed.
        if (v.getWidth() == 917 && !v.autoOpen && v.column.getX() == 20)
            return juce::String();
        return "window " + juce::String(v.getWidth()) + " tavrin x " + juce::String(v.column.getX());
    });

    add("the Automation panel open", 300, [vp] {
        TavrinView& v = *vp;
        // The panel stays open for every later step; the stage step's layout numbers assume it.
        v.setAutoOpen(true);
        // Opening the panel must widen the window to exactly what windowWidth reports.
        if (v.autoOpen && v.getWidth() == v.windowWidth())
            return juce::String();
        return "window " + juce::String(v.getWidth());
    });

    add("controller up", 100, [lockedHub] {
        const bool song = lockedHub([](app::Tavrin& hub) { return hub.viewSong != nullptr; });
        return song ? juce::String() : juce::String("no song");
    });

    // A false from press is reported as a missing PLAY button, not as a transport failure.
    add("PLAY", 100, [vp] { return press(*vp, "PLAY") ? juce::String() : juce::String("no PLAY button"); });

    add("transport runs", 700, [this, lockedHub] {
        // playing and hasPlayhead are read together under one call. Both must be true for the step
        // to pass.
        const auto [playing, started] =
            lockedHub([](app::Tavrin& hub) { return std::make_pair(hub.transport().playing(), hub.transport().hasPlayhead()); });
        // started is copied into its own capture because a lambda cannot capture a structured
        // binding in C++17. playback.n is only read when the transport has started and engineState
        // is non-null; otherwise -1 is printed.
        const double n = lockedHub([started = started](app::Tavrin& hub) {
            return started && hub.transport().engineState() ? hub.transport().engineState()->playback.n : -1.0;
        });
        std::ostringstream text;
        text << "      playback.n = " << n;
        // The printed position is for the log only; it plays no part in the verdict.
        print(juce::String(text.str()));
        return playing && started ? juce::String() : juce::String("not running");
    });

    add("STOP", 100, [vp] { return press(*vp, "STOP") ? juce::String() : juce::String("no STOP button"); });

    add("transport stopped", 300, [lockedHub] {
        // Stopped means either flag is false; the step fails only while both are still true.
        const bool running = lockedHub([](app::Tavrin& hub) { return hub.transport().playing() && hub.transport().hasPlayhead(); });
        return running ? juce::String("still running") : juce::String();
    });

    add("tempo knob sets the BPM", 100, [vp, lockedHub] {
        KnobView* knob = findKnob(*vp, "knobTempo");
        if (knob == nullptr)
            return juce::String("no tempo knob");
        // Synchronous, so that the model holds the new tempo when the call returns.
        knob->slider.setValue(140, juce::sendNotificationSync);
        const double bpm = lockedHub([](app::Tavrin& hub) { return hub.tempo().bpm(); });
        // A difference of 0.01 BPM or more fails the step.
        return std::abs(bpm - 140) < 0.01 ? juce::String() : "bpm " + juce::String(bpm);
    });

    add("slot 2 selects CHORDS", 100, [pp, lockedHub] {
        auto& pills = *pp;
        // pills is 0-based and activeSlot is too, so pill 1 is "slot 2" and the model must report
        // 1.
        if (pills[1].onSelect)
            pills[1].onSelect();
        const int a = lockedHub([](app::Tavrin& hub) { return hub.activeSlot; });
        return a == 1 ? juce::String() : "active slot " + juce::String(a);
    });

    add("slot buttons: the orange lamp mutes, the green one switches the slot off, a click selects", 300,
        [this, vp, pp] {
            TavrinView& v = *vp;
            auto& pills = *pp;
            snap("slot_pills.png", *v.topBar, {});
            // Pill 2 (slot 3) is muted and pill 3 (slot 4) switched off. The result is checked in
            // the next step, after its wait.
            pills[2].onMute();
            pills[3].onOff();
            return juce::String();
        });

    add("slot buttons: the state", 300, [pp, lockedHub] {
        auto& pills = *pp;
        const bool model = lockedHub([](app::Tavrin& hub) {
            // Slots 0 and 1 are checked to be untouched as well, so a handler that flips the wrong
            // slot fails the step.
            return hub.slots[2].muted && !hub.slots[0].muted && hub.slots[3].off && !hub.slots[1].off;
        });
        // On the pills an off slot shows as !on, while pill 0 must still show on. The view counts
        // only when the model check passed.
        const bool shown = model && pills[2].muted && !pills[3].on && pills[0].on;
        // The undo runs whatever the verdict, so that the next steps start from a clean mix.
        pills[2].onMute();
        pills[3].onOff();
        // Selecting pill 2 here is what the following step checks: slot 3 active, with no mute or
        // off left behind.
        pills[2].onSelect();
        return shown ? juce::String() : juce::String("slot flags");
    });

    add("slot buttons: undone, slot 3 selected", 300, [pp, lockedHub] {
        auto& pills = *pp;
        // -1 stands for a mute or off flag that the undo left set, so it can never match the
        // expected 2.
        const int a = lockedHub([](app::Tavrin& hub) { return hub.slots[2].muted || hub.slots[3].off ? -1 : hub.activeSlot; });
        return a == 2 && pills[2].selected && !pills[1].selected ? juce::String() : juce::String("slot flags");
    });

    add("back to slot 1", 300, [pp, lockedHub] {
        auto& pills = *pp;
        // Slot 1 is selected again so that the roll and drum steps after this act on slot 1's
        // patterns.
        if (pills[0].onSelect)
            pills[0].onSelect();
        const int a = lockedHub([](app::Tavrin& hub) { return hub.activeSlot; });
        return a == 0 ? juce::String() : juce::String("slot");
    });

    add("roll: click adds a note", 300, [vp, lockedHub] {
        juce::Component* roll = findNamed(*vp, "roll");
        if (roll == nullptr)
            return juce::String("no roll");
        // Record arming stays on through the roll steps and is cleared at the end of the
        // velocity-strip step.
        lockedHub([](app::Tavrin& hub) { hub.input().setRecArmed(true); });
        const int before = lockedHub(rollNoteCount);
        // Two clicks on different steps and rows are expected to add two separate notes. The
        // roll's step area starts 44 px from its left edge.
        mouse(*roll, {stepX(roll->getWidth(), 44, 3.5f), 60.0f}, false, false);
        mouse(*roll, {stepX(roll->getWidth(), 44, 7.5f), 84.0f}, false, false);
        const int after = lockedHub(rollNoteCount);
        return after == before + 2 ? juce::String() : juce::String(before) + " -> " + juce::String(after);
    });

    add("roll: right-click deletes it", 300, [vp, lockedHub] {
        juce::Component* roll = findNamed(*vp, "roll");
        if (roll == nullptr)
            return juce::String("no roll");
        const int before = lockedHub(rollNoteCount);
        // The true argument makes this a right-click at the second note's point, which should
        // remove exactly that note.
        mouse(*roll, {stepX(roll->getWidth(), 44, 7.5f), 84.0f}, true, false);
        const int after = lockedHub(rollNoteCount);
        return after == before - 1 ? juce::String() : juce::String(before) + " -> " + juce::String(after);
    });

    add("velocity strip paints", 300, [vp, lockedHub] {
        juce::Component* vel = findNamed(*vp, "vel");
        if (vel == nullptr)
            return juce::String("no velocity strip");
        // The first click opens the strip, the second sets the fourth step's note near 0. The
        // point is taken anew for each: the strip grows when it opens.
        auto low = [vel] {
            return juce::Point<float>(stepX(vel->getWidth(), 34, 3.5f), static_cast<float>(vel->getHeight() - 4));
        };
        mouse(*vel, low(), false, false);
        mouse(*vel, low(), false, false);
        const double velocity = lockedHub([](app::Tavrin& hub) {
            const auto pattern = hub.rollSeqPtr();
            if (pattern)
                for (const auto& note : pattern->part.notes)
                    if (note && std::trunc(note->s) == 3)
                        return note->v;
            // -1 means no note at that step, which fails the range check below.
            return -1.0;
        });
        // A click in the left margin closes it again.
        mouse(*vel, {10.0f, 8.0f}, false, false);
        // Record arming is switched off here, before the verdict, whether the step passes or not.
        lockedHub([](app::Tavrin& hub) { hub.input().setRecArmed(false); });
        // A velocity below 0.5 counts as "near 0"; -1 from a missing note fails.
        return velocity >= 0 && velocity < 0.5 ? juce::String() : "vel " + juce::String(velocity);
    });

    add("drum grid toggles a step", 300, [vp, lockedHub] {
        TavrinView& v = *vp;
        juce::Component* grid = findNamed(v, "drumGrid");
        if (grid == nullptr)
            return juce::String("no drum grid");
        const bool before = lockedHub([](app::Tavrin& hub) { return bdStepSix(hub); });
        // Column formula for step index 5: the 16 columns share the width minus 174 across 15
        // gaps. Example: a grid 849 wide gives 125 + 5 * 675 / 15 + 19 = 369. The y must land on
        // lane 0, the lane bdStepSix reads.
        const float x = 125.0f + 5.0f * static_cast<float>(grid->getWidth() - 174) / 15.0f + 19.0f;
        mouse(*grid, {x, 20.5f}, false, false);
        const bool after = lockedHub([](app::Tavrin& hub) { return bdStepSix(hub); });
        // Either direction of change passes, so the step does not depend on whether step 6 was set
        // before.
        return after != before ? juce::String() : juce::String("unchanged");
    });

    add("drums: FM only; LEVEL / TUNE / TONE in DRUM FM VOICE", 300, [this, vp, lockedHub] {
        TavrinView& v = *vp;
        DrumSection& d = *v.drums;
        snap("drums_fm.png", d, {0, 60, 820, 340});
        const bool fmOnly = lockedHub([](app::Tavrin& hub) {
            // Every voice's engine must be kDrumFm; an empty fm list passes this check.
            for (const auto& f : hub.drums().fm())
                if (f.engine != mix::kDrumFm)
                    return false;
            return true;
        });
        bool knobs = d.voiceKnobs.size() >= 4;
        // The first four voice knobs must exist, sit directly in the section and be visible. The
        // loop stops at the first that fails.
        for (size_t k = 0; knobs && k < 4; ++k)
            knobs = d.voiceKnobs[k] && d.voiceKnobs[k]->getParentComponent() == &d && d.voiceKnobs[k]->isVisible();
        // Setting LEVEL to 0.5 must show up as the selected voice's level. The knob is set to 1.0
        // right after the read.
        d.voiceKnobs[0]->onChange(0.5);
        const double level = lockedHub([](app::Tavrin& hub) {
            const int s = hub.drums().selectedVoice();
            // Only voice indices 0 to 10 are read; any other selection gives -1, which fails
            // levelOk.
            return s >= 0 && s < 11 ? hub.drums().params()[static_cast<size_t>(s)].level : -1.0;
        });
        d.voiceKnobs[0]->onChange(1.0);
        const bool levelOk = std::abs(level - 0.5) < 1e-9;
        // The eleventh FM knob must be hidden as well for the step to pass.
        if (fmOnly && knobs && levelOk && !d.fmKnobs[10]->isVisible())
            return juce::String();
        return "fm " + flag(fmOnly) + " knobs " + flag(knobs) + " level " + flag(levelOk);
    });

    add("drums: the Delay's lamp -- off at first, a click switches it, the knobs keep their values", 300,
        [this, vp, lockedHub] {
            TavrinView& v = *vp;
            DrumSection& d = *v.drums;
            // A missing echo knob reads as NaN, which counts as off but can never count as on.
            auto state = [&](bool wantOn) {
                const double value = lockedHub([](app::Tavrin& hub) {
                    const app::Knob* k = hub.knobs().knob("knobDrumEchoOn");
                    return k ? k->value : std::nan("");
                });
                if (wantOn)
                    return d.echoLamp.getToggleState() && value > 0.5;
                // Off needs the lamp unlit and a value of at most 0.5, or no knob at all.
                return !d.echoLamp.getToggleState() && (std::isnan(value) || value <= 0.5);
            };
            auto wet = [&] {
                return lockedHub([](app::Tavrin& hub) {
                    const app::Knob* k = hub.knobs().knob("knobDrumEchoWet");
                    return k ? k->value : std::nan("");
                });
            };
            const bool first = state(false);
            const double wetBefore = wet();
            if (d.echoLamp.onClick)
                d.echoLamp.onClick();
            const bool second = state(true);
            snap("delay_lamp_on.png", v.pageComponent,
                 v.pageComponent.getLocalArea(&d, juce::Rectangle<int>(330, 440, 170, 120)));
            // The second click must switch the lamp back off, leaving the delay as it was found.
            if (d.echoLamp.onClick)
                d.echoLamp.onClick();
            const bool third = state(false);
            const double wetAfter = wet();
            // The NaN case is matched separately because NaN never compares equal to itself.
            const bool fourth = wetAfter == wetBefore || (std::isnan(wetAfter) && std::isnan(wetBefore));
            if (first && second && third && fourth)
                return juce::String();
            return flag(first) + " " + flag(second) + " " + flag(third) + " " + flag(fourth);
        });

    add("the Automation panel open: the stage", 200, [this, vp] {
        TavrinView& v = *vp;
        snap("start_window.png", v, {});
        snap("start_page.png", v.pageComponent, {});
        // Example: if heightFor(877) returned 600, q would be 690, and the step would want a
        // column 1732 high and a page 1911 high.
        const int q = std::max(v.drums->heightFor(877), 690);
        const juce::Rectangle<int> panel = v.autoPanel->getBounds();
        // Exact bounds are required. The panel's x of 905 is the column's right edge at 897 plus
        // 8.
        const bool layout = v.autoPanel->isVisible() && v.column == juce::Rectangle<int>(20, 0, 877, q + 1042)
                            && panel == juce::Rectangle<int>(905, 0, 502, 1669)
                            && v.pageComponent.getHeight() == q + 1221;
        // With no primary display, screen stays 0.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const int screen = display != nullptr ? display->userArea.getHeight() : 0;
        const int height = v.getHeight();
        say("INFO  stage: tv " + rectText(v.column) + " (want height " + juce::String(q + 1042) + "), page "
            + juce::String(v.pageComponent.getHeight()) + ", view " + juce::String(height) + ", screen "
            + juce::String(screen));
        // A view exactly 1080 high always fits. Otherwise the primary screen's usable height must
        // be 1 to 1139 and the view 600 to 1079 high, so with no display (screen 0) only 1080
        // passes.
        const bool fits = height == 1080 || (screen >= 1 && screen <= 1139 && height >= 600 && height <= 1079);
        if (layout && fits)
            return juce::String();
        return "tv " + rectText(v.column) + " auto " + rectText(panel) + " view " + juce::String(height) + " screen "
               + juce::String(screen);
    });

    add("computer keyboard plays (Z = C1) and lets go", 200, [vp, lockedHub] {
        TavrinView& v = *vp;
        // Key number 24 is the key the step title calls C1.
        auto lit = [&] { return lockedHub([](app::Tavrin& hub) { return hub.panel().highlightedKeys().count(24) > 0; }); };
        // A plain 'z' with no modifiers goes straight to the view's key handler, without passing
        // through the OS.
        v.keyPressed(juce::KeyPress('z', juce::ModifierKeys(), 'z'));
        const bool played = lit();
        // keyStateChanged(false) stands for a key being let go. The note must then no longer be
        // highlighted.
        v.keyStateChanged(false);
        const bool released = !lit();
        if (played && released)
            return juce::String();
        return played ? juce::String("not released") : juce::String("no note");
    });

    add("drum grid: click puts a note, a drag sets its loudness, a double click takes it away", 300, [vp, lockedHub] {
        TavrinView& v = *vp;
        juce::Component* grid = findNamed(v, "drumGrid");
        if (grid == nullptr)
            return juce::String("no drum grid");
        const int pattern = lockedHub([](app::Tavrin& hub) {
            const double n = std::trunc(hub.transport().drumViewNum());
            // A non-finite or huge view number becomes 0 before the cast to int, so the cast
            // cannot overflow.
            return std::isfinite(n) && std::abs(n) < 1e6 ? static_cast<int>(n) : 0;
        });
        // Each read returns a pair: first whether the step is set, second its velocity.
        auto read = [&] { return lockedHub([pattern](app::Tavrin& hub) { return hub.drums().drumStepState(pattern, 2, 3); }); };
        // The same column formula as the toggle step, with 3 in place of 5, at y 70.
        const juce::Point<float> p(125.0f + 3.0f * static_cast<float>(grid->getWidth() - 174) / 15.0f + 19.0f, 70.0f);
        const auto first = read();
        mouse(*grid, p, false, false);
        const auto put = read();
        // A second single click on a set step must leave it set; only the double click below
        // removes it.
        mouse(*grid, p, false, false);
        const auto stays = read();
        // Dragging 40 px down from the note must give a velocity of about 0.5. The drag right
        // below must give about 0.8, each within 0.02.
        selftest::drag(*grid, p, {p.x, 110.0f});
        const double soft = read().second;
        selftest::drag(*grid, p, {p.x + 24.0f, 70.0f});
        const double louder = read().second;
        // The last argument makes this a double click. After it the step must be clear while its
        // velocity reads 1.0 again.
        mouse(*grid, p, false, true);
        const auto gone = read();
        const bool empty = !first.first;
        // A freshly put note must have full velocity, exactly 1.0.
        const bool putOk = put.first && put.second == 1.0;
        const bool goneOk = !gone.first && gone.second == 1.0;
        if (empty && putOk && stays.first && std::abs(soft - 0.5) < 0.02 && std::abs(louder - 0.8) < 0.02 && goneOk)
            return juce::String();
        return "empty " + flag(empty) + " put " + flag(put.first) + " stays " + flag(stays.first) + " soft "
               + juce::String(soft) + " louder " + juce::String(louder) + " gone " + flag(!gone.first);
    });
}

} // namespace tv8::gui
