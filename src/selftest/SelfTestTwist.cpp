// Self-test steps of the TWIST IT group: the DIV cut and the shared UNDO, the TWIST IT controls
// at rest and in use, a menu's pick guard, the velocity strip, FORM segments and their undo,
// BUILD, TWIST IT folding back, the presets menu, the BEATS arrows and the sound browser with
// its player row. They go on from TWIST IT open on the CAPTURED phrase with DIV 2 just
// pressed, and leave TWIST IT folded and slot 1 with its sound of before. Message thread.
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/slots/SlotSounds.h"
#include "app/twist/Twist.h"
#include "chaos/Live.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/drums/DrumSection.h"
#include "gui/sections/player/PlayerSection.h"
#include "gui/sections/player/SoundBrowser.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/roll/VelView.h"
#include "gui/sections/seq/SeqSection.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"
#include "sounds/DrumTables.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"
#include "sounds/SoundPreset.h"

namespace tv8::gui {

namespace {

using selftest::flag;
using selftest::mouse;
using selftest::patternJson;
using selftest::rectText;

// A press as the steps make it: the click handler called directly, nothing when it is empty.
void tap(juce::Button& b)
{
    // A button with no handler does nothing here, so it shows up as unchanged state in a step's
    // checks rather than as a throw.
    if (b.onClick)
        b.onClick();
}

// The JSON text of the pattern the roll shows; empty when it shows none. Hub locked.
std::string rollJson(app::Tavrin& hub)
{
    // Both "no pattern" and an empty pattern can compare equal here, so before-and-after checks
    // need a pattern present.
    const auto p = hub.rollSeqPtr();
    return p ? patternJson(*p) : std::string();
}

// Every note of the roll's pattern has that ratchet (0 counting as 1), and there is one.
// Hub locked.
bool allRatchet(app::Tavrin& hub, double n)
{
    // Returns false both when the roll shows no pattern and when the pattern has no notes, so an
    // empty roll never passes a ratchet check.
    const auto p = hub.rollSeqPtr();
    if (!p || p->part.notes.empty())
        return false;
    for (const auto& note : p->part.notes)
        if (std::max(note->r, 1.0) != n)
            return false;
    return true;
}

// The roll's pattern listens to the other slots: no variation state yet, or SLOTS on.
bool listening(app::Tavrin& hub)
{
    const auto p = hub.rollSeqPtr();
    // A pattern with no variation state counts as listening; one that has it must have listen set.
    return p && (!p->chaos || p->chaos->set.listen);
}

// The first note of the roll's pattern; null when there is none. Hub locked.
const model::Note* firstNote(app::Tavrin& hub)
{
    const auto p = hub.rollSeqPtr();
    // The pointer refers into the hub's pattern, so it is only used inside the same locked call.
    return p && !p->part.notes.empty() ? p->part.notes.front().get() : nullptr;
}

// The shown drum pattern's hits, lane by lane in kDrumKeys order: "-" for a lane the pattern
// lacks, else 16 of "x" and ".". Hub locked.
std::string drumSignature(app::Tavrin& hub)
{
    // Unlike bdStepSix, the pattern is chosen by editingSeq, truncated and counted from 1. Out of
    // range or a null slot gives an empty string.
    const auto& list = hub.tv8DrumArr();
    const double n = std::trunc(hub.editingSeq);
    if (!(n >= 1 && n <= static_cast<double>(list.size())) || !list[static_cast<size_t>(n) - 1])
        return {};
    std::string sig;
    // Example: three lanes with the middle one missing give 16 characters, then "-", then 16 more:
    // 33 in all.
    for (const auto& lane : list[static_cast<size_t>(n) - 1]->drums) {
        if (!lane) {
            sig += "-";
            continue;
        }
        for (bool hit : lane->pattern)
            sig += hit ? "x" : ".";
    }
    return sig;
}

// A double click's second half alone, as the strip receives it: the left button held.
juce::MouseEvent doubleClickAt(juce::Component& c, juce::Point<float> at)
{
    // The event is built by hand so that mouseDoubleClick can be called directly, without a real
    // first click before it.
    const auto now = juce::Time::getCurrentTime();
    // Position and mouse-down position are the same point and time. The left button is held, the
    // click count is 2 and no drag is flagged.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, at, now, 2, false);
}

// An area of the sequencer section as the page shows it: the section's own controls sit in
// the page's hosts over it, so a snapshot of the section alone would leave them out.
juce::Rectangle<int> seqArea(TavrinView& v, juce::Rectangle<int> area)
{
    // Converts from the sequencer section's coordinates to the page's, for snapshots of the page.
    return v.pageComponent.getLocalArea(v.seq.get(), area);
}

} // namespace

void SelfTest::addTwistSteps()
{
    if (view == nullptr)
        return;
    TavrinView* vp = view;
    auto lockedHub = [this](auto&& f) { return ctx.read(f); };

    // ------ The DIV cut and the shared UNDO

    add("DIV 2: the notes cut in pieces (a move, not a switch)", 300, [this, vp] {
        // The snapshot is taken before UNDO is tapped, so it shows the cut notes.
        SeqSection& s = *vp->seq;
        snap("roll_div2.png", s.rollComponent(), {});
        const int after = s.rollNotes(false);
        // UNDO is pressed in this step whatever the verdict; the next step checks that it restored
        // the count.
        tap(s.undo);
        // More notes than before DIV, and the DIV 2 button left unlit, since the cut is an action
        // and not a mode.
        if (rollNotesBefore < after && !s.divs[0].getToggleState())
            return juce::String();
        return juce::String(rollNotesBefore) + " -> " + juce::String(after);
    });

    add("UNDO: the copy as it was", 300, [this, vp] {
        const int now = vp->seq->rollNotes(false);
        return now == rollNotesBefore ? juce::String() : juce::String(now);
    });

    // ------ The TWIST IT controls at rest and in use

    add("CHAOS at rest: every group on, AMOUNT 0", 200, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        // Every group toggle must be on; a single unlit group fails the step at once.
        for (const Btn& g : s.groups)
            if (!g.getToggleState())
                return juce::String("not at rest");
        const bool rest = lockedHub([](app::Tavrin& hub) {
            const auto p = hub.rollSeqPtr();
            if (!p)
                return false;
            // At rest means no variation state at all, or AMOUNT 0 with nothing live.
            return !p->chaos || (p->chaos->set.amount == 0 && !p->chaos->live);
        });
        return rest ? juce::String() : juce::String("not at rest");
    });

    add("CHAOS AMOUNT 60 + AGAIN", 400, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        // The synchronous notification applies AMOUNT to the model before AGAIN is tapped.
        s.amount.setValue(60, juce::sendNotificationSync);
        tap(s.again);
        const bool took = lockedHub([](app::Tavrin& hub) {
            const auto p = hub.rollSeqPtr();
            // The second group must be on and the amount exactly 60.
            return p && p->chaos && p->chaos->set.groups[1] && p->chaos->set.amount == 60;
        });
        return took ? juce::String() : juce::String("AMOUNT did not take");
    });

    add("SLOTS: on by itself, a press turns listening off and on", 300, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        // SLOTS must be visible and lit, and the model listening, before the toggling starts.
        if (!s.slots.isVisible() || !s.slots.getToggleState() || !lockedHub(listening))
            return juce::String("not on at the start");
        // Two taps are expected to turn listening off and back on, leaving it as found.
        tap(s.slots);
        const bool off = lockedHub([](app::Tavrin& hub) {
            const auto p = hub.rollSeqPtr();
            return p && p->chaos && !p->chaos->set.listen;
        });
        tap(s.slots);
        const bool on = lockedHub(listening);
        return off && on ? juce::String() : juce::String("the toggle");
    });

    add("MELODY's algorithm picked: a refresh before the pick arrives does not undo it", 400, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        Select& melody = s.algos[1];
        // The popup is opened and closed first, then the selection is posted asynchronously. The
        // refresh below therefore runs before the pick's change arrives, and the next step checks
        // that the pick survived.
        melody.showPopup();
        melody.hidePopup();
        melody.setSelectedId(3, juce::sendNotificationAsync);
        // The refresh runs inside the locked call with its second argument true, just as the
        // browser and player refreshes do.
        lockedHub([&s](app::Tavrin& hub) { s.refresh(hub, true); });
        return juce::String();
    });

    add("MELODY's algorithm: taken on the first pick", 200, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        const auto& names = chaos::algoNames("melody");
        // With fewer than two names, wanted stays empty and the model check fails rather than
        // indexing past the end.
        const std::string wanted = names.size() >= 2 ? names[1].first : std::string();
        const bool model = lockedHub([&wanted](app::Tavrin& hub) {
            const auto p = hub.rollSeqPtr();
            return !wanted.empty() && p && p->chaos && p->chaos->set.algo[1] == wanted;
        });
        // The next check expects menu id 3 to stand for names[1]'s algorithm.
        const bool menu = s.algos[1].getSelectedId() == 3;
        // MELODY goes back to "auto" whatever the verdict, so the later steps start from it.
        lockedHub([](app::Tavrin& hub) { hub.twist().chaosSetAlgo(1, "auto"); });
        if (model && menu)
            return juce::String();
        return juce::String("model ") + (model ? "ok" : "lost the pick") + ", menu " + (menu ? "ok" : "shows another item");
    });

    add("TRANSFORM after CHAOS: RATCHET 3, and the next CHAOS move keeps it", 400, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        // The third ratchet button is expected to give every note a ratchet of 3.
        tap(s.ratchets[2]);
        if (!lockedHub([](app::Tavrin& hub) { return allRatchet(hub, 3); }))
            return juce::String("RATCHET did not apply on CAPTURED");
        tap(s.again);
        // A further AGAIN must leave the ratchets in place.
        if (!lockedHub([](app::Tavrin& hub) { return allRatchet(hub, 3); }))
            return juce::String("CHAOS dropped the ratchets");
        return juce::String();
    });

    add("TWIST IT left ORIGINAL as it was", 200, [this, lockedHub] {
        const std::string now = lockedHub([](app::Tavrin& hub) {
            // The active slot is clamped to 0..3 before indexing. The pattern is picked by
            // editingSeq counted from 1, as drumSignature does.
            const auto& song = hub.slots[static_cast<size_t>(std::clamp(hub.activeSlot, 0, 3))].song;
            const double n = std::trunc(hub.editingSeq);
            if (!(n >= 1 && n <= static_cast<double>(song.size())) || !song[static_cast<size_t>(n) - 1])
                return std::string();
            return patternJson(*song[static_cast<size_t>(n) - 1]);
        });
        // An out-of-range pattern gives an empty string, which fails unless originalJson is empty
        // too.
        return now == originalJson ? juce::String() : juce::String("ORIGINAL changed");
    });

    // ------ The velocity strip

    add("VEL: a click opens the strip", 300, [this, vp] {
        SeqSection& s = *vp->seq;
        VelView& strip = s.velComponent();
        // A click at (60, 8) opens the strip. Open, it is 57 px high; folded, 17, as the next step
        // checks.
        mouse(strip, {60, 8}, false, false);
        const auto rollArea = s.rollComponent().getBounds();
        // The snapshot frames the roll and the strip together, widened by 4 px on each side and
        // clamped at 0. An empty strip falls back to the roll alone.
        const auto both = strip.getBounds().isEmpty() ? rollArea : rollArea.getUnion(strip.getBounds());
        snap("vel_open.png", s,
             {std::max(0, both.getX() - 4), std::max(0, both.getY() - 4), std::max(0, both.getWidth() + 8),
              std::max(0, both.getHeight() + 8)});
        if (s.velExpanded() && strip.getHeight() == 57)
            return juce::String();
        return "vel " + rectText(strip.getBounds());
    });

    add("VEL open: a velocity set on CAPTURED, VEL folds it", 300, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        VelView& strip = s.velComponent();
        // Middle of the first note's step: a start of 2.4 gives column 2.5. With no note, column
        // 0.5 is used.
        const double column = lockedHub([](app::Tavrin& hub) {
            const model::Note* n = firstNote(hub);
            return n != nullptr ? std::floor(n->s) + 0.5 : 0.5;
        });
        // 0.0625 is 1/16 of the width after the 34 px margin. Example: a strip 834 wide with
        // column 2.5 gives 800 / 16 * 2.5 + 34 = 159.
        const float x = static_cast<float>(strip.getWidth() - 34) * 0.0625f * static_cast<float>(column) + 34.0f;
        // Three quarters of the way down. Example: a strip 57 high gives 55 * 0.75 + 1 = 42.25,
        // and the check expects a velocity near 0.25.
        const float y = static_cast<float>(strip.getHeight() - 2) * 0.75f + 1.0f;
        auto velocity = [&] {
            return lockedHub([](app::Tavrin& hub) {
                const model::Note* n = firstNote(hub);
                return n != nullptr ? n->v : -1.0;
            });
        };
        mouse(strip, {x, y}, false, false);
        const double first = velocity();
        // The double click must set the velocity to 1.0 and the tag to "vel 127".
        strip.mouseDoubleClick(doubleClickAt(strip, {x, 20.0f}));
        const double second = velocity();
        const juce::String tag = s.velTag();
        // The click in the left margin folds the strip before any verdict, so a failing step still
        // leaves it folded.
        mouse(strip, {10, 8}, false, false);
        // The first click must give a velocity within 0.05 of 0.25.
        if (std::abs(first - 0.25) > 0.05)
            return "velocity " + juce::String(first);
        if (second == 1.0 && tag == "vel 127")
            return strip.getHeight() == 17 && !s.velExpanded() ? juce::String() : juce::String("not folded");
        return "double click: " + juce::String(second) + " / " + tag;
    });

    // ------ FORM segments and their undo

    add("FORM: a PLAYBACK segment at P5 of CAPTURED", 300, [this] {
        bool ok = false;
        // The segment is set through ctx.act, and ok is written inside it and read after it
        // returns.
        ctx.act([&ok](app::Tavrin& hub) {
            seq::Segment seg;
            seg.at = 5;
            seg.kind = "playback";
            seg.src = 0;
            // Exactly one segment must exist afterwards, and formStatus()[4] must be 0.
            ok = hub.sets().formSetSegment(seg) && hub.sets().formSegments().size() == 1 && hub.sets().formStatus()[4] == 0;
        });
        return ok ? juce::String() : juce::String("segment");
    });

    add("FORM: RANDOM from P9 (the passes of P9, each varied), PLAIN at P13 stops it", 300, [this] {
        bool ok = false;
        ctx.act([&ok](app::Tavrin& hub) {
            seq::Vary vary;
            // Only the second group is varied, at amount 60, with every keep flag off and
            // listening on.
            vary.set.groups = {false, true, false};
            vary.set.algo = {"auto", "auto", "auto"};
            vary.set.amount = 60;
            vary.set.keep = {false, false, false, false};
            vary.set.listen = true;
            vary.seed = 7;
            vary.walk = false;
            seq::Segment random;
            random.at = 9;
            random.kind = "playback";
            random.src = 0;
            random.vary = vary;
            // If the RANDOM segment is refused, ok stays false and PLAIN is not tried.
            if (!hub.sets().formSetSegment(random))
                return;
            seq::Segment plain;
            plain.at = 13;
            plain.kind = "plain";
            plain.src = 0;
            // Three segments in all, counting the P5 segment from the step before.
            ok = hub.sets().formSetSegment(plain) && hub.sets().formSegments().size() == 3 && hub.sets().formStatus()[9] == 0;
        });
        return ok ? juce::String() : juce::String("RANDOM");
    });

    add("FORM: the CAPTURED row shows it; UNDO takes it back", 300, [this, vp] {
        snap("form_row.png", vp->pageComponent, seqArea(*vp, {0, 0, 842, 100}));
        bool ok = false;
        ctx.act([&ok](app::Tavrin& hub) {
            int undone = 0;
            // One undo is taken for each of the three segments set above. The loop stops early
            // when formUndo refuses, and then undone stays short of 3.
            while (undone < 3 && hub.sets().formUndo())
                ++undone;
            // Both three undos and an empty segment list are needed.
            ok = undone == 3 && hub.sets().formSegments().empty();
        });
        return ok ? juce::String() : juce::String("undo");
    });

    // ------ BUILD, and TWIST IT folded back

    add("back to ORIGINAL", 300, [vp, lockedHub] {
        // readOnlyView still true after the tap is read as still being on CAPTURED.
        tap(vp->seq->btn[SeqSection::Original]);
        return lockedHub([](app::Tavrin& hub) { return hub.readOnlyView(); }) ? juce::String("still CAPTURED")
                                                                              : juce::String();
    });

    add("BUILD shown: its row and its notes violet", 300, [this, lockedHub] {
        ctx.act([](app::Tavrin& hub) {
            hub.sets().dropToBuild("orig", 1, 1);
            hub.sets().setLabelClick("build");
        });
        const bool build = lockedHub([](app::Tavrin& hub) {
            // The active slot (clamped to 0..3) must report "build" as its "view" set name.
            return hub.sets().tv8SetName(hub.slots[static_cast<size_t>(std::clamp(hub.activeSlot, 0, 3))], "view") == "build";
        });
        return build ? juce::String() : juce::String("view");
    });

    add("BUILD snapshot, back to ORIGINAL", 300, [this, vp, lockedHub] {
        // The page area is converted from the section's coordinates, so the snapshot includes the
        // controls hosted over it.
        snap("colours_build.png", vp->pageComponent, seqArea(*vp, {0, 0, 842, 780}));
        // ORIGINAL is pressed again so that the TWIST IT steps after this start from it.
        tap(vp->seq->btn[SeqSection::Original]);
        return lockedHub([](app::Tavrin& hub) { return hub.readOnlyView(); }) ? juce::String("view") : juce::String();
    });

    add("TWIST IT in", 300, [vp, lockedHub] {
        // The banner tap folds TWIST IT; the step fails while isOpen is still true.
        tap(vp->seq->twistBanner);
        return lockedHub([](app::Tavrin& hub) { return hub.twist().isOpen(); }) ? juce::String("still out") : juce::String();
    });

    add("TWIST IT in: the roll and all below it back where they were", 300, [this, vp] {
        SeqSection& s = *vp->seq;
        const auto roll = s.rollComponent().getBounds();
        // Roll, drums and keyboard must sit exactly at the bounds kept in rollBounds, drumBounds
        // and keyboardBounds. SURPRISE and the DIV buttons must be hidden.
        if (roll == rollBounds && vp->drums->getBounds() == drumBounds && vp->keyboard.getBounds() == keyboardBounds
            && !s.surprise.isVisible() && !s.divs[0].isVisible())
            return juce::String();
        return "roll " + rectText(roll);
    });

    // ------ The presets menu

    add("PRESET menu: a pick brings TWIST IT out and changes the pattern", 300, [this, vp, lockedHub] {
        SeqSection& s = *vp->seq;
        ctx.act([](app::Tavrin& hub) {
            // TWIST IT is folded at this point, so it is opened first when needed. The pick's
            // check also requires it to be open.
            if (!hub.twist().isOpen())
                hub.twist().doItToggle();
        });
        const std::string before = lockedHub(rollJson);
        // Unchecked on purpose: an empty handler throws and fails the step.
        s.presets.onPick(13);
        const bool picked = lockedHub([&before](app::Tavrin& hub) {
            // The check expects menu id 13 to be kept as preset 12, chaos to be active and the
            // pattern to have changed.
            return hub.twist().isOpen() && hub.lens().chaosActive() && hub.twist().lastPreset() == 12 && rollJson(hub) != before;
        });
        return picked ? juce::String() : juce::String("not picked");
    });

    add("PRESET menu: nothing stays picked -- the same one again is one more step", 300, [this, vp, lockedHub] {
        SeqSection& s = *vp->seq;
        // No item stays selected. The last pick's name appears only as the text shown when nothing
        // is selected.
        const bool free = s.presets.getSelectedId() == 0 && s.presets.getTextWhenNothingSelected() == "Upside Down";
        snap("twist_preset.png", vp->pageComponent, seqArea(*vp, {0, 240, 842, 400}));
        const std::string before = lockedHub(rollJson);
        // The same id a second time must change the pattern again.
        s.presets.onPick(13);
        const bool again = lockedHub(rollJson) != before;
        // CHAOS is reset and TWIST IT folded, leaving TWIST IT folded for the steps after this
        // one.
        ctx.act([](app::Tavrin& hub) { hub.twist().chaosResetClick(); });
        tap(s.twistBanner);
        const bool folded = !lockedHub([](app::Tavrin& hub) { return hub.twist().isOpen(); });
        if (again && free && folded)
            return juce::String();
        return "free " + flag(free) + " again " + flag(again);
    });

    // ------ The BEATS arrows

    add("BEATS arrows: next, next, previous is the first again; previous from the first is the last", 300,
        [this, vp, lockedHub] {
            DrumSection& d = *vp->drums;
            const json::Value* table = synths::drumBeats();
            // A null or non-array beat table counts as 0 beats.
            const int n = table != nullptr && table->kind == json::Kind::Array ? static_cast<int>(table->arr.size()) : 0;
            if (n < 3)
                return juce::String("fewer than 3 beats");
            auto sig = [&] { return lockedHub(drumSignature); };
            // Starting from -1 makes the first NEXT land on beat 0.
            d.beatIndex = -1;
            tap(d.nextBeatButton);
            const std::string s1 = sig();
            tap(d.nextBeatButton);
            const std::string s2 = sig();
            tap(d.prevBeatButton);
            const std::string s3 = sig();
            // After next, next and previous, the index must be back at 0.
            const int i1 = d.beatIndex;
            tap(d.prevBeatButton);
            // PREVIOUS from beat 0 must wrap to the last beat, n - 1.
            const int i2 = d.beatIndex;
            // Loading beat 0 through the hub must give the same hits that the arrow gave for beat
            // 0.
            ctx.act([](app::Tavrin& hub) { hub.drums().drumLoadBeat(0); });
            const bool same = sig() == s1;
            tap(d.nextBeatButton);
            // NEXT from the last beat must wrap to beat 0 with beat 0's hits.
            const bool round = d.beatIndex == 0 && sig() == s1;
            const bool steps = s1 != s2 && s3 == s1;
            if (steps && i1 == 0 && i2 == n - 1 && same && round)
                return juce::String();
            return "next/next/prev " + flag(steps) + " first " + flag(i1 == 0) + " wrap " + flag(i2 == n - 1)
                   + " same " + flag(same) + " round " + flag(round);
        });

    // ------ The sound browser and the player row

    add("PRESETS BROWSER: IMPORT / EXPORT, FACTORY or USER on each row, USER shows only your own, \"*\" when the "
        "sound is changed live",
        400, [this, vp, lockedHub] {
            SoundBrowser& b = *vp->browser;
            PlayerSection& player = *vp->player;
            auto refreshBoth = [&] {
                lockedHub([&](app::Tavrin& hub) {
                    b.refresh(hub, true);
                    player.refresh(hub, true);
                });
            };

            // IMPORT must be visible, at least 11 px high and fully inside the browser, alongside
            // EXPORT and USER.
            const bool buttons = b.importBtn.isVisible() && b.exportBtn.isVisible() && b.userBtn.isVisible()
                                 && b.importBtn.getHeight() >= 11
                                 && b.importBtn.getBottom() <= b.getHeight();
            synths::SoundPreset base;
            // Slot 1 is selected and its sound copied, for the clean-up below to put back.
            ctx.act([&base](app::Tavrin& hub) {
                hub.selectSlot(0);
                base = hub.slots[0].sound;
            });
            synths::SoundPreset mine = base;
            mine.name = "Selftest Lead";
            mine.tags = {"lead"};
            // The copy is renamed and tagged, then given to the import as JSON text.
            const std::string text = synths::toJson(mine);
            // The user sound count before the import, which the clean-up must return to.
            const int users = lockedHub([](app::Tavrin& hub) { return hub.slotSounds().userSoundCount(); });

            bool import = false, exported = false, clean = false, star = false, listed = false;
            bool user = false, userOn = false, back = false;
            std::exception_ptr thrown;
            // The checks may fail or throw; the clean-up below runs whatever happened here.
            try {
                ctx.act([&](app::Tavrin& hub) { import = hub.slotSounds().soundImportText(text).ok; });
                exported = lockedHub([](app::Tavrin& hub) {
                    return hub.slotSounds().soundExportText().find("Selftest Lead") != std::string::npos;
                });
                refreshBoth();
                // A freshly imported sound must show neither the browser's edited flag nor a
                // trailing "*".
                clean = !b.edited && !player.soundText.endsWith("*");
                ctx.act([](app::Tavrin& hub) {
                    // Moving a pad knob is what marks the sound as changed live. Without that knob
                    // nothing moves, and star fails.
                    if (app::Knob* k = hub.knobs().knob(synths::padKnobId(0, false)))
                        k->set(0.55, false);
                });
                refreshBoth();
                star = b.edited && player.soundText == "Selftest Lead *";
                lockedHub([&](app::Tavrin& hub) {
                    // Slot 3 is selected and only the browser refreshed before its rows are
                    // inspected.
                    hub.selectSlot(2);
                    b.refresh(hub, true);
                });
                ctx.hooks.dirty.exchange(true);
                for (int index : b.rows)
                    if (index >= 0 && index < static_cast<int>(b.entries.size())) {
                        const auto& e = b.entries[static_cast<size_t>(index)];
                        listed = listed || (e.name == "Selftest Lead" && e.user);
                    }
                const size_t count = b.rows.size();
                tap(b.userBtn);
                // The user rows are expected to come after all factory entries, so every row at or
                // past the factory count is a user sound.
                const int factory = lockedHub([](app::Tavrin&) { return synths::soundFactoryCount(); });
                user = !b.rows.empty()
                       && std::all_of(b.rows.begin(), b.rows.end(), [factory](int i) { return i >= factory; });
                // USER must both shorten the list and light its button; the second tap must bring
                // back the full count.
                userOn = b.rows.size() < count && b.userBtn.getToggleState();
                tap(b.userBtn);
                back = b.rows.size() == count;
            } catch (...) {
                thrown = std::current_exception();
            }

            // Slot 1's sound back, the imported sound's file gone, the user sounds read again.
            if (b.userOnly)
                tap(b.userBtn);
            ctx.act([&base, &mine](app::Tavrin& hub) {
                hub.selectSlot(0);
                // Slot 1 gets its original sound back, so a failed or thrown check does not leave
                // "Selftest Lead" behind.
                hub.slotSounds().setSlotSound(0, base, true);
                const std::string folder = hub.slotSounds().userSoundDir();
                // Without a user folder there is no file to delete. The folder is still passed to
                // setUserSoundDir, which the clean-up comment above calls reading the user sounds
                // again.
                if (!folder.empty())
                    juce::File(juce::String::fromUTF8(folder.c_str()))
                        .getChildFile(juce::String::fromUTF8(synths::fileNameFor(mine).c_str()))
                        .deleteFile();
                hub.slotSounds().setUserSoundDir(folder);
            });
            refreshBoth();
            const bool restored =
                lockedHub([users](app::Tavrin& hub) { return hub.slotSounds().userSoundCount() == users && !hub.slotSounds().soundEdited(0); });
            // A throw from the checks is raised again only after the clean-up, so it still fails
            // the step with the state restored.
            if (thrown)
                std::rethrow_exception(thrown);

            if (buttons && import && exported && clean && star && listed && user && userOn && back && restored)
                return juce::String();
            return "buttons " + flag(buttons) + " import " + flag(import) + " export " + flag(exported) + " clean "
                   + flag(clean) + " star " + flag(star) + " listed " + flag(listed) + " user " + flag(user)
                   + flag(userOn) + flag(back) + " restored " + flag(restored);
        });
}

} // namespace tv8::gui
