// Self-test steps of the TWIST IT group: the DIV cut and the shared UNDO, the TWIST IT controls
// at rest and in use, a menu's pick guard, the velocity strip, FORM segments and their undo,
// BUILD, TWIST IT folding back, the presets menu, the BEATS arrows and the sound browser with
// its player row. They go on from TWIST IT open on the CAPTURED phrase with DIV 2 just
// pressed, and leave TWIST IT folded and slot 1 with its sound of before. Message thread.
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/DrumTables.h"
#include "app/Tavrin.h"
#include "chaos/Live.h"
#include "gui/DrumSection.h"
#include "gui/PlayerSection.h"
#include "gui/RollView.h"
#include "gui/SeqSection.h"
#include "gui/SoundBrowser.h"
#include "gui/TavrinView.h"
#include "gui/VelView.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"
#include "sounds/SoundPreset.h"

namespace tv8::gui {

namespace {

using selftest::flag;
using selftest::patternJson;

// A press as the steps make it: the click handler called directly, nothing when it is empty.
void tap(juce::Button& b)
{
    if (b.onClick)
        b.onClick();
}

// The shown drum pattern's hits, lane by lane in kDrumKeys order: "-" for a lane the pattern
// lacks, else 16 of "x" and ".". Hub locked.
std::string drumSignature(app::Tavrin& hub)
{
    const auto& list = hub.tv8DrumArr();
    const double n = std::trunc(hub.editingSeq);
    if (!(n >= 1 && n <= static_cast<double>(list.size())) || !list[static_cast<size_t>(n) - 1])
        return {};
    std::string sig;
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

// An area of the sequencer section as the page shows it: the section's own controls sit in
// the page's hosts over it, so a snapshot of the section alone would leave them out.
juce::Rectangle<int> seqArea(TavrinView& v, juce::Rectangle<int> area)
{
    return v.pageComponent.getLocalArea(v.seq.get(), area);
}

} // namespace

void SelfTest::addTwistSteps()
{
    if (view == nullptr)
        return;
    TavrinView* vp = view;
    auto lockedHub = [this](auto&& f) { return selftest::locked(ctx, f); };

    // ------ FORM segments and their undo

    add("FORM: a PLAYBACK segment at P5 of CAPTURED", 300, [this] {
        bool ok = false;
        ctx.act([&ok](app::Tavrin& hub) {
            seq::Segment seg;
            seg.at = 5;
            seg.kind = "playback";
            seg.src = 0;
            ok = hub.formSetSegment(seg) && hub.formSegments().size() == 1 && hub.formStatus()[4] == 0;
        });
        return ok ? juce::String() : juce::String("segment");
    });

    add("FORM: RANDOM from P9 (the passes of P9, each varied), PLAIN at P13 stops it", 300, [this] {
        bool ok = false;
        ctx.act([&ok](app::Tavrin& hub) {
            seq::Vary vary;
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
            if (!hub.formSetSegment(random))
                return;
            seq::Segment plain;
            plain.at = 13;
            plain.kind = "plain";
            plain.src = 0;
            ok = hub.formSetSegment(plain) && hub.formSegments().size() == 3 && hub.formStatus()[9] == 0;
        });
        return ok ? juce::String() : juce::String("RANDOM");
    });

    add("FORM: the CAPTURED row shows it; UNDO takes it back", 300, [this, vp] {
        snap("form_row.png", vp->pageComponent, seqArea(*vp, {0, 0, 842, 100}));
        bool ok = false;
        ctx.act([&ok](app::Tavrin& hub) {
            int undone = 0;
            while (undone < 3 && hub.formUndo())
                ++undone;
            ok = undone == 3 && hub.formSegments().empty();
        });
        return ok ? juce::String() : juce::String("undo");
    });

    // ------ BUILD, and TWIST IT folded back

    add("back to ORIGINAL", 300, [vp, lockedHub] {
        tap(vp->seq->btn[SeqSection::Original]);
        return lockedHub([](app::Tavrin& hub) { return hub.readOnlyView(); }) ? juce::String("still CAPTURED")
                                                                              : juce::String();
    });

    add("BUILD shown: its row and its notes violet", 300, [this, lockedHub] {
        ctx.act([](app::Tavrin& hub) {
            hub.dropToBuild("orig", 1, 1);
            hub.setLabelClick("build");
        });
        const bool build = lockedHub([](app::Tavrin& hub) {
            return hub.tv8SetName(hub.slots[static_cast<size_t>(std::clamp(hub.activeSlot, 0, 3))], "view") == "build";
        });
        return build ? juce::String() : juce::String("view");
    });

    add("BUILD snapshot, back to ORIGINAL", 300, [this, vp, lockedHub] {
        snap("colours_build.png", vp->pageComponent, seqArea(*vp, {0, 0, 842, 780}));
        tap(vp->seq->btn[SeqSection::Original]);
        return lockedHub([](app::Tavrin& hub) { return hub.readOnlyView(); }) ? juce::String("view") : juce::String();
    });

    // ------ The BEATS arrows

    add("BEATS arrows: next, next, previous is the first again; previous from the first is the last", 300,
        [this, vp, lockedHub] {
            DrumSection& d = *vp->drums;
            const json::Value* table = app::drumBeats();
            const int n = table != nullptr && table->kind == json::Kind::Array ? static_cast<int>(table->arr.size()) : 0;
            if (n < 3)
                return juce::String("fewer than 3 beats");
            auto sig = [&] { return lockedHub(drumSignature); };
            d.beatIndex = -1;
            tap(d.nextBeatButton);
            const std::string s1 = sig();
            tap(d.nextBeatButton);
            const std::string s2 = sig();
            tap(d.prevBeatButton);
            const std::string s3 = sig();
            const int i1 = d.beatIndex;
            tap(d.prevBeatButton);
            const int i2 = d.beatIndex;
            ctx.act([](app::Tavrin& hub) { hub.drumLoadBeat(0); });
            const bool same = sig() == s1;
            tap(d.nextBeatButton);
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

            const bool buttons = b.importBtn.isVisible() && b.exportBtn.isVisible() && b.userBtn.isVisible()
                                 && b.importBtn.getHeight() >= 11
                                 && b.importBtn.getBottom() <= b.getHeight();
            synths::SoundPreset base;
            ctx.act([&base](app::Tavrin& hub) {
                hub.selectSlot(0);
                base = hub.slots[0].sound;
            });
            synths::SoundPreset mine = base;
            mine.name = "Selftest Lead";
            mine.tags = {"lead"};
            const std::string text = synths::toJson(mine);
            const int users = lockedHub([](app::Tavrin& hub) { return hub.userSoundCount(); });

            bool import = false, exported = false, clean = false, star = false, listed = false;
            bool user = false, userOn = false, back = false;
            std::exception_ptr thrown;
            // The checks may fail or throw; the clean-up below runs whatever happened here.
            try {
                ctx.act([&](app::Tavrin& hub) { import = hub.soundImportText(text).ok; });
                exported = lockedHub([](app::Tavrin& hub) {
                    return hub.soundExportText().find("Selftest Lead") != std::string::npos;
                });
                refreshBoth();
                clean = !b.edited && !player.soundText.endsWith("*");
                ctx.act([](app::Tavrin& hub) {
                    if (app::Knob* k = hub.knob(app::padKnobId(0, false)))
                        k->set(0.55, false);
                });
                refreshBoth();
                star = b.edited && player.soundText == "Selftest Lead *";
                lockedHub([&](app::Tavrin& hub) {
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
                const int factory = lockedHub([](app::Tavrin&) { return app::soundFactoryCount(); });
                user = !b.rows.empty()
                       && std::all_of(b.rows.begin(), b.rows.end(), [factory](int i) { return i >= factory; });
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
                hub.setSlotSound(0, base, true);
                const std::string folder = hub.userSoundDir;
                if (!folder.empty())
                    juce::File(juce::String::fromUTF8(folder.c_str()))
                        .getChildFile(juce::String::fromUTF8(synths::fileNameFor(mine).c_str()))
                        .deleteFile();
                hub.setUserSoundDir(folder);
            });
            refreshBoth();
            const bool restored =
                lockedHub([users](app::Tavrin& hub) { return hub.userSoundCount() == users && !hub.soundEdited(0); });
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
