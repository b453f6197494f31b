// Self-test: Steps 105 to 115 and the two audits: MIDI export and import, a part's own file, styles with
// CHIP MODE, the pattern row's copies, the CHIP tags, snapshots with every panel open, every
// select picked and every button pressed twice. Steps 107 to 110 put back what they change
// through a guard, so a failed check or an exception still restores it.
// Message thread.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "gui/page/TavrinView.h"
#include "midi/MidiFile.h"
#include "selftest/Audits.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"

namespace tv8::gui {

namespace {

using selftest::findButton;
using selftest::flag;

// Runs its function when it goes out of scope, on every path out of a step. What it runs
// must not throw past it: the runner's catch is for the step, not for the put-back.
struct PutBack {
    // The put-back to run; an empty function runs nothing.
    std::function<void()> fn;
    // Catches everything: a throw escaping a destructor while a step's own exception unwinds the
    // stack would end the program through std::terminate.
    ~PutBack()
    {
        try {
            if (fn)
                fn();
        } catch (...) {
        }
    }
};

// Pattern n (1-16) of the first slot's ORIGINAL, or null.
model::Pattern* originalPattern(app::Tavrin& hub, int n)
{
    // The first slot's song list. Patterns count from 1, so n = 1 reads index 0. Any n outside 1
    // to the list's size gives null.
    auto& list = hub.slots[0].song;
    if (n < 1 || n > static_cast<int>(list.size()))
        return nullptr;
    // The range check comes first, so n - 1 is never negative when it is turned into an index.
    return list[static_cast<size_t>(n) - 1].get();
}

// lane x 100 + step for every set step of every present lane, in lane and step order.
std::vector<int> drumHits(app::Tavrin& hub, int n)
{
    // Lane 2, step 5 gives 205. Steps only run 0 to 15, so codes from different lanes never meet.
    // Two lists are equal only when the same lanes hold the same steps, which is how the later
    // checks compare patterns.
    std::vector<int> hits;
    // A missing pattern gives the empty list, the same as a pattern with no hits.
    if (const model::Pattern* p = originalPattern(hub, n))
        for (int lane = 0; lane < model::kDrumLaneCount; ++lane)
            if (const auto& l = p->drums[static_cast<size_t>(lane)])
                for (int step = 0; step < 16; ++step)
                    if (l->pattern[static_cast<size_t>(step)])
                        hits.push_back(lane * 100 + step);
    return hits;
}

// The drum lanes of the first slot's ORIGINAL patterns by number, to be put back later.
using KeptDrums = std::vector<std::pair<int, model::DrumKit>>;

// Copies each named pattern's whole drum kit. Numbers with no pattern are skipped. A number listed
// twice is kept twice, and putting the same kit back twice changes nothing.
KeptDrums keepDrums(app::Tavrin& hub, const std::vector<int>& numbers)
{
    KeptDrums kept;
    for (const int n : numbers)
        if (const model::Pattern* p = originalPattern(hub, n))
            kept.emplace_back(n, p->drums);
    return kept;
}

// Writes the kept kits back in list order. Patterns that no longer exist are skipped.
void putDrumsBack(app::Tavrin& hub, const KeptDrums& kept)
{
    for (const auto& [n, drums] : kept)
        if (model::Pattern* p = originalPattern(hub, n))
            p->drums = drums;
}

// Sets steps (0-based) of a lane of pattern n, the lane made present with velocities 1.
void writeDrums(app::Tavrin& hub, int n, int lane, std::initializer_list<int> steps)
{
    // Does nothing when pattern n does not exist.
    model::Pattern* p = originalPattern(hub, n);
    if (p == nullptr)
        return;
    // Assigning a fresh lane makes it present and drops whatever it held. Only the listed steps
    // end up set, and they must lie in 0 to 15.
    auto& l = p->drums[static_cast<size_t>(lane)];
    l = model::DrumLane();
    for (const int s : steps)
        l->pattern[static_cast<size_t>(s)] = true;
}

// Equal only when all ten compared settings match. The CHIP round-trip checks rely on it.
bool sameChip(const synths::SlotChip& a, const synths::SlotChip& b)
{
    return a.on == b.on && a.wave == b.wave && a.arp == b.arp && a.speed == b.speed && a.vibrato == b.vibrato
           && a.bits == b.bits && a.rate == b.rate && a.steps == b.steps && a.width == b.width && a.era == b.era;
}

// Equal only when on, era, bits and rate all match.
bool sameDrumChip(const mix::DrumChipState& a, const mix::DrumChipState& b)
{
    return a.on == b.on && a.era == b.era && a.bits == b.bits && a.rate == b.rate;
}

} // namespace

// With no view, no audit step is registered.
void SelfTest::addAuditSteps()
{
    if (view == nullptr)
        return;
    // Captured by value: the steps run long after this function returned.
    TavrinView* vp = view;
    // Hands f to ctx.read and returns f's result. The steps use it both to read the hub and to
    // change it.
    auto lockedHub = [this](auto&& f) { return ctx.read(f); };
    // Every section of the main view's list, as the 30 Hz refresh updates them after the top bar.
    auto refreshAll = [vp, lockedHub] {
        // Refreshes every section in list order under one lock. The 0 is there only because
        // lockedHub returns f's result.
        lockedHub([vp](app::Tavrin& hub) {
            for (Section* s : vp->sections)
                s->refresh(hub, true);
            return 0;
        });
    };
    // Sets the hooks' dirty flag after a put-back. The flag's previous value is discarded.
    auto raiseDirty = [this] { ctx.hooks.dirty.exchange(true); };

    // Step 105.
    add("FILE: Export MIDI writes a type 1 file of 4 slots + drums; Import MIDI takes it in", 300, [this, vp] {
        ProjectFiles& files = *vp->files;
        // Set since the Save step; set here too so that no box can open over the run.
        files.quiet = true;
        // The empty file when the run's folder cannot be made: export, read and import then fail.
        const juce::File m = runFile("tv8_selftest.mid");
        // The file goes into the run's private folder, so a parallel run cannot collide with it.
        const bool exported = files.exportMidi(m);
        juce::MemoryBlock data;
        // Nothing is loaded unless the file exists. When it is not read, the header check below
        // short-circuits before touching the data.
        const bool read = m.existsAsFile() && m.loadFileAsData(data);
        const auto* b = static_cast<const unsigned char*>(data.getData());
        // A standard MIDI header is "MThd", a 4-byte length, then big-endian 16-bit format, track
        // count and division. Byte 9 is the low byte of the format (1 means type 1) and byte 11
        // the low byte of the track count, which must be 6. Fifteen bytes cover every byte read.
        const bool type1 = read && data.getSize() >= 15 && std::memcmp(b, "MThd", 4) == 0 && b[9] == 1 && b[11] == 6;
        // The import runs even when the export or the header check failed, so the report shows all
        // three results together.
        const bool imported = files.importMidi(m);
        if (exported && type1 && imported && files.status.startsWith("imported"))
            return juce::String();
        // The three results in order, then the files' status text.
        return flag(exported) + " " + flag(type1) + " " + flag(imported) + " " + files.status;
    });

    // Step 106.
    add("drag MIDI: a slot pill's part as its own file (one track, its notes, the tempo); a silent part gives none", 300,
        [vp] {
            ProjectFiles& files = *vp->files;
            juce::File file;
            juce::String expected = "DRUMS";
            // Tries slots 0 to 3 and stops at the first that yields a file. With slot 1 silent and
            // slot 2 holding notes, part 1 gives the file and expected becomes "SLOT 2".
            for (int part = 0; part < 4 && file == juce::File(); ++part) {
                file = files.midiPartFile(part);
                if (file != juce::File())
                    expected = "SLOT " + juce::String(part + 1);
            }
            // No slot gave a file, so the drums (part 4) are tried and expected stays "DRUMS".
            if (file == juce::File())
                file = files.midiPartFile(4);
            // Taken now, before the later call with 7 can change it.
            const juce::String status = files.status;

            midi::File parsed;
            bool ok = false;
            juce::MemoryBlock data;
            if (file != juce::File() && file.existsAsFile() && file.loadFileAsData(data)) {
                std::string error;
                ok = midi::read(std::string(static_cast<const char*>(data.getData()), data.getSize()), parsed, error);
            }
            // Zero when the file could not be read or parsed.
            const int tracks = ok ? static_cast<int>(parsed.tracks.size()) : 0;
            // Short-circuiting means tracks[0] is read only once there is exactly one track. The
            // file passes when its name starts with the expected label and it holds notes and a
            // tempo.
            const bool good = ok && tracks == 1 && juce::String(parsed.tracks[0].name).startsWith(expected)
                              && !parsed.tracks[0].notes.empty() && !parsed.tempos.empty();
            // The call for part 7 must also give the empty File.
            if (good && files.midiPartFile(7) == juce::File())
                return juce::String();
            return flag(ok) + " tracks " + juce::String(tracks) + " " + status;
        });

    // Step 107.
    add("FILE > Styles: a factory style fills the four slots, kit and tempo; a saved style reads back the same; drums "
        "written stay; CHIP off; overwrite + restore factory",
        300, [this, vp, lockedHub, raiseDirty] {
            ProjectFiles& files = *vp->files;
            styles::Style was;
            KeptDrums kept;
            int found = 0;
            size_t factoryCount = 0;
            // One lock covers three things: the style to restore, the drums of every selected
            // pattern (so the drum write further down is covered), and a count of sounds found.
            lockedHub([&](app::Tavrin& hub) {
                was = styles::capture(hub, "was");
                std::vector<int> numbers;
                // Selection entries are doubles, truncated to pattern numbers.
                for (const double p : hub.selection().patternSelection())
                    numbers.push_back(static_cast<int>(p));
                kept = keepDrums(hub, numbers);
                // The first use of the factory list reads the sound library.
                for (const auto& s : styles::factory())
                    for (const bool has : s.hasSound)
                        found += has ? 1 : 0;
                factoryCount = styles::factory().size();
                return 0;
            });
            // Fails before anything has been changed, so no put-back is needed yet.
            if (factoryCount < 3)
                return "only " + juce::String(static_cast<int>(factoryCount)) + " factory styles";
            // The reference holds the list read under the lock above. Indices 0 to 2 exist because
            // of the size check.
            const std::vector<styles::Style>& factory = styles::factory();
            const styles::Style& f1 = factory[0];
            const juce::String n3 = factory[2].name;
            const juce::File stylesDir = files.stylesDir();
            const juce::File userFile = styles::fileFor(stylesDir, n3);
            // putBack is declared after was, kept and userFile, so it is destroyed before them and
            // its lambda can still use them on every way out.
            PutBack putBack{[&] {
                // Removes the user file named after style 3, so that entry reverts to the factory
                // one.
                userFile.deleteFile();
                lockedHub([&](app::Tavrin& hub) {
                    styles::Style back = was;
                    back.name.clear();
                    styles::apply(hub, back);
                    putDrumsBack(hub, kept);
                    return 0;
                });
                raiseDirty();
            }};

            // Keeps slot 3's chip and switches its CHIP on, so loading a factory style must
            // visibly turn it off.
            const synths::SlotChip chip3 = lockedHub([](app::Tavrin& hub) {
                synths::SlotChip c = hub.slots[2].chip;
                synths::SlotChip on = c;
                on.on = true;
                hub.slotSounds().setSlotChip(2, on);
                return c;
            });
            // Runs outside the lock: loadStyle takes the hub on its own.
            files.loadStyle(f1);
            const bool chipOff = lockedHub([&](app::Tavrin& hub) {
                // The state is read before chip3 is put back, within the same lock.
                const bool off = !hub.slots[2].chip.on;
                hub.slotSounds().setSlotChip(2, chip3);
                return off;
            });
            // The status after the factory load, used in the failure text.
            const juce::String status = files.status;

            styles::Style mine;
            const bool slots = lockedHub([&](app::Tavrin& hub) {
                // Tempo must be within 0.01 BPM. The kit name and each slot's played sound name
                // must also match f1.
                bool same = std::abs(hub.tempo().bpm() - f1.bpm) < 0.01 && juce::String(hub.drums().kitName()) == f1.kit;
                for (int s = 0; s < 4; ++s)
                    same = same && hub.slotSounds().soundPlayed(s).name == f1.sounds[static_cast<size_t>(s)].name;
                // Captures the state the factory load produced, for the round trip below.
                mine = styles::capture(hub, "Mine");
                return same;
            });

            // The style is written under dir, which is created first so the write has a folder.
            const juce::File styleFile = dir.getChildFile("style_test.json");
            dir.createDirectory();
            styles::Style back;
            // Name, tempo (to 1e-9), kit and sound flags must survive write and read.
            bool roundtrip = styles::write(mine, styleFile) && styles::read(styleFile, back) && back.name == "Mine"
                             && std::abs(back.bpm - mine.bpm) < 1e-9 && back.kit == mine.kit
                             && back.hasSound == mine.hasSound;
            // Compares each slot's sound through its JSON text and stops at the first mismatch.
            for (size_t s = 0; s < 4 && roundtrip; ++s)
                roundtrip = synths::toJson(back.sounds[s]) == synths::toJson(mine.sounds[s]);

            // Sets lane 0, step 0 of the first selected pattern, which was kept earlier. Loading
            // the next style must then report "beat skipped" and leave the hit alone.
            lockedHub([](app::Tavrin& hub) {
                const auto selection = hub.selection().patternSelection();
                if (!selection.empty())
                    writeDrums(hub, static_cast<int>(selection.front()), 0, {0});
                return 0;
            });
            files.loadStyle(factory[1]);
            const bool skip = files.status.contains("beat skipped");

            // Removes any earlier user file so the save starts fresh.
            userFile.deleteFile();
            lockedHub([&](app::Tavrin& hub) {
                // Gives slot 1 f1's first sound, so the override saved below can be told apart
                // from factory style 3.
                hub.slotSounds().setSlotSound(0, f1.sounds[0], true);
                return 0;
            });
            // Saving under the name of factory style 3 makes an override of that entry.
            const bool saved = files.saveStyle(n3);
            // The third entry of the full list, or a default Style when there are fewer than
            // three.
            auto third = [&] {
                const auto list = styles::all(stylesDir);
                return list.size() >= 3 ? list[2] : styles::Style();
            };
            const styles::Style over3 = third();
            // The list must still hold every factory entry, and entry 3 must be flagged factory
            // and overridden. It must carry slot 1's new sound and keep style 3's beat style.
            const bool over = saved && styles::all(stylesDir).size() >= factory.size() && over3.name == n3
                              && over3.factory && over3.overridden && over3.sounds[0].name == f1.sounds[0].name
                              && over3.beatStyle == factory[2].beatStyle;
            // With the user file gone, entry 3 must show style 3's own first sound and no longer
            // be overridden.
            userFile.deleteFile();
            const styles::Style restored3 = third();
            const bool restored = !restored3.overridden && restored3.sounds[0].name == factory[2].sounds[0].name;

            // The factory list's first name is also checked against its fixed text.
            if (slots && roundtrip && skip && over && restored && chipOff
                && found == 4 * static_cast<int>(factory.size()) && f1.name == "Tavrin8 Style 1")
                return juce::String();
            return "chip off " + flag(chipOff) + " over " + flag(over) + " restored " + flag(restored) + " found "
                   + juce::String(found) + " slots " + flag(slots) + " roundtrip " + flag(roundtrip) + " skip "
                   + flag(skip) + " " + status;
        });

    // Step 108.
    add("FILE > Styles: a saved style keeps CHIP MODE (slots and drums, with their settings); a factory style switches "
        "it off",
        300, [this, vp, lockedHub, raiseDirty] {
            ProjectFiles& files = *vp->files;
            styles::Style was;
            synths::SlotChip c;
            mix::DrumChipState d;
            lockedHub([&](app::Tavrin& hub) {
                was = styles::capture(hub, "was");
                // The result is discarded; the call only reads the factory list before anything
                // changes.
                styles::factory();
                return 0;
            });
            // Applies the captured style back on every way out, then raises dirty.
            PutBack putBack{[&] {
                lockedHub([&](app::Tavrin& hub) {
                    styles::Style back = was;
                    back.name.clear();
                    styles::apply(hub, back);
                    return 0;
                });
                raiseDirty();
            }};
            // Starts from slot 2's saved chip, or from fixed values when it has none. Then on,
            // wave and arp are forced, so the round trip carries set values.
            if (was.chips[1])
                c = *was.chips[1];
            else
                c = synths::SlotChip{false, 1, 0, 0.6, 0.0, 0.33, 0.3, 0.6, 0.6, 0.5};
            c.on = true;
            c.wave = 3;
            c.arp = 1;
            // Likewise for the drums' chip, with only on forced.
            if (was.drumChip)
                d = *was.drumChip;
            else
                d = mix::DrumChipState{false, 0.5, 0.33, 0.3};
            d.on = true;

            styles::Style retro;
            // Slot 2 and the drums get their chips under one lock, and the capture reads them
            // back.
            lockedHub([&](app::Tavrin& hub) {
                hub.slotSounds().setSlotChip(1, c);
                hub.drums().setDrumChip(d);
                retro = styles::capture(hub, "Retro");
                return 0;
            });
            const juce::File chipFile = dir.getChildFile("style_chip.json");
            dir.createDirectory();
            styles::Style back;
            // Slot 2's chip and the drums' chip must come back equal. Slot 1's chip must be
            // present and off; this step leaves slot 1 untouched.
            const bool roundtrip = styles::write(retro, chipFile) && styles::read(chipFile, back) && back.chips[1]
                                   && sameChip(*back.chips[1], c) && back.chips[0] && !back.chips[0]->on
                                   && back.drumChip && sameDrumChip(*back.drumChip, d);

            // Turns both off while keeping their settings, so loading the saved style has to
            // switch them back on.
            lockedHub([&](app::Tavrin& hub) {
                synths::SlotChip cOff = c;
                cOff.on = false;
                mix::DrumChipState dOff = d;
                dOff.on = false;
                hub.slotSounds().setSlotChip(1, cOff);
                hub.drums().setDrumChip(dOff);
                return 0;
            });
            // Slot 2 and the drums must now match the saved chips, with slot 1 still off.
            files.loadStyle(back);
            const bool on = lockedHub([&](app::Tavrin& hub) {
                return sameChip(hub.slots[1].chip, c) && sameDrumChip(hub.drums().chip(), d) && !hub.slots[0].chip.on;
            });
            // A factory style switches CHIP off on slot 2 and the drums. The wave set above (3)
            // must stay.
            files.loadStyle(styles::factory()[0]);
            const bool off = lockedHub([](app::Tavrin& hub) {
                return !hub.slots[1].chip.on && !hub.drums().chip().on && hub.slots[1].chip.wave == 3;
            });
            if (roundtrip && on && off)
                return juce::String();
            return "roundtrip " + flag(roundtrip) + " on " + flag(on) + " off " + flag(off) + " " + files.status;
        });

    // Step 109.
    add("drums: a pattern dragged onto another in the pattern row copies its drums; Copy to Range fills the LOOP range",
        300, [vp, lockedHub] {
            DrumSection& drums = *vp->drums;
            std::vector<int> all;
            for (int n = 1; n <= 16; ++n)
                all.push_back(n);
            KeptDrums kept;
            // The values restored by the put-back, read below under the lock.
            double editing = 1, lo = 1, hi = 16;
            lockedHub([&](app::Tavrin& hub) {
                kept = keepDrums(hub, all);
                editing = hub.editingSeq;
                lo = hub.selection().loopLo();
                hi = hub.selection().loopHi();
                // Clears every lane of all 16 patterns, so leftover hits cannot make a comparison
                // pass. Pattern 3 then holds lane 0 steps 0 and 5 and lane 1 step 4, which are
                // codes 0, 5 and 104.
                for (int n = 1; n <= 16; ++n)
                    if (model::Pattern* p = originalPattern(hub, n))
                        for (auto& lane : p->drums)
                            lane.reset();
                writeDrums(hub, 3, 0, {0, 5});
                writeDrums(hub, 3, 1, {4});
                return 0;
            });
            // Restores the drums, the edited pattern and the loop range, then redraws the drum
            // grid.
            PutBack putBack{[&] {
                lockedHub([&](app::Tavrin& hub) {
                    putDrumsBack(hub, kept);
                    hub.editingSeq = editing;
                    hub.selection().putLoop(lo, hi);
                    hub.hooks.renderDrumGrid();
                    return 0;
                });
            }};

            DrumPatternRow& row = drums.patternRow();
            // The check reads cell 2 as pattern 3 and cell 6 as pattern 7. Pattern 6 must stay
            // empty, so only the drop target receives the copy.
            selftest::drag(row, drums.patternCell(2).getCentre(), drums.patternCell(6).getCentre());
            const bool dragged = lockedHub(
                [](app::Tavrin& hub) { return drumHits(hub, 7) == drumHits(hub, 3) && drumHits(hub, 6).empty(); });

            // Edits pattern 3 with a loop of 9 to 11, and refreshes so the button's tooltip takes
            // the range.
            lockedHub([&](app::Tavrin& hub) {
                hub.editingSeq = 3;
                hub.selection().putLoop(9, 11);
                drums.refresh(hub, true);
                return 0;
            });
            // The tooltip must name the range "(9-11)", and no PASTE button may be in the view.
            const bool tip =
                drums.copyRangeButton.getTooltip().contains("(9-11)") && findButton(*vp, "PASTE") == nullptr;
            // Runs a copy of the handler, and only when one is set.
            if (const auto click = drums.copyRangeButton.onClick)
                click();
            // Patterns 9 to 11 must equal pattern 3. Patterns 8 and 12, just outside the range,
            // must stay empty.
            const bool range = lockedHub([](app::Tavrin& hub) {
                const auto p3 = drumHits(hub, 3);
                return drumHits(hub, 9) == p3 && drumHits(hub, 10) == p3 && drumHits(hub, 11) == p3
                       && drumHits(hub, 8).empty() && drumHits(hub, 12).empty();
            });
            if (dragged && tip && range)
                return juce::String();
            return "dragged " + flag(dragged) + " tip " + flag(tip) + " range " + flag(range);
        });

    // Step 110.
    add("slot pills: a slot with CHIP MODE on (and DRUMS with the drums' CHIP) shows the CHIP tag; off: gone", 300,
        [this, vp, lockedHub] {
            TopSection& top = *vp->topBar;
            synths::SlotChip k;
            mix::DrumChipState e;
            lockedHub([&](app::Tavrin& hub) {
                k = hub.slots[1].chip;
                e = hub.drums().chip();
                return 0;
            });
            // Both as they were, whatever happens in between.
            PutBack putBack{[&] {
                lockedHub([&](app::Tavrin& hub) {
                    hub.slotSounds().setSlotChip(1, k);
                    hub.drums().setDrumChip(e);
                    top.refresh(hub, true);
                    return 0;
                });
            }};
            // Switches both on, refreshing the top bar after each, under one lock.
            lockedHub([&](app::Tavrin& hub) {
                synths::SlotChip kOn = k;
                kOn.on = true;
                hub.slotSounds().setSlotChip(1, kOn);
                top.refresh(hub, true);
                mix::DrumChipState eOn = e;
                eOn.on = true;
                hub.drums().setDrumChip(eOn);
                top.refresh(hub, true);
                return 0;
            });
            // Slot 2's pill and the DRUMS pill must show the tag; slot 1's pill, left as it was,
            // must not.
            const bool shown = top.pills[1].chip && !top.pills[0].chip && top.drumsPill.chip;
            snap("slot_chip.png", top, {});

            // Drums off, the tag read, then the drums' chip restored within the same lock, so the
            // slot check starts from the original drums.
            const bool drumsGone = lockedHub([&](app::Tavrin& hub) {
                mix::DrumChipState eOff = e;
                eOff.on = false;
                hub.drums().setDrumChip(eOff);
                top.refresh(hub, true);
                const bool gone = !top.drumsPill.chip;
                hub.drums().setDrumChip(e);
                top.refresh(hub, true);
                return gone;
            });
            // The same for slot 2: off, tag read, chip restored.
            const bool gone = lockedHub([&](app::Tavrin& hub) {
                synths::SlotChip kOff = k;
                kOff.on = false;
                hub.slotSounds().setSlotChip(1, kOff);
                top.refresh(hub, true);
                const bool g = !top.pills[1].chip;
                hub.slotSounds().setSlotChip(1, k);
                top.refresh(hub, true);
                return g;
            });
            if (shown && gone && drumsGone)
                return juce::String();
            return "shown " + flag(shown) + " gone " + flag(gone) + " drums gone " + flag(drumsGone);
        });

    // Step 111. Opens both banners; the picture is taken by the next step, 400 ms later.
    add("snapshot: every panel open (the Figma reference's state)", 400, [vp] {
        SeqSection& seq = *vp->seq;
        for (Btn* b : {&seq.twistBanner, &seq.cauldronBanner})
            if (const auto click = b->onClick)
                click();
        return juce::String();
    });

    // Closes the banners in the reverse order they were opened.
    add("snapshot: every panel open, taken", 400, [this, vp] {
        snap("all_open.png", vp->pageComponent, {});
        SeqSection& seq = *vp->seq;
        for (Btn* b : {&seq.cauldronBanner, &seq.twistBanner})
            if (const auto click = b->onClick)
                click();
        return juce::String();
    });

    // Passes only when the automation panel is visible.
    add("snapshots", 300, [this, vp] {
        snap("window.png", *vp, {});
        snap("drums.png", *vp->drums, {});
        snap("automation_only.png", *vp, {});
        return vp->autoPanel->isVisible() ? juce::String() : juce::String("panels");
    });

    // The audit takes refreshAll to refresh the sections between picks; each failure is one text,
    // joined with "; ".
    add("audit: every select -- each item picked is what the model then shows", 300, [this, vp, refreshAll] {
        const selftest::SelectAudit audit = selftest::auditSelects(*vp, refreshAll);
        // Goes through print only, so the line reaches standard output but not the report.
        print("INFO  " + juce::String(audit.selects) + " selects");
        return audit.failures.joinIntoString("; ");
    });

    // Step 591's audit covers every button, pressed twice, with 600 ms before it starts.
    add("audit: every button of the window pressed (twice), the panels refreshed in between: nothing breaks", 600,
        [this, vp, lockedHub, refreshAll] {
            // Opens the automation panel first so its buttons are part of the audit.
            if (!vp->autoPanel->isVisible())
                vp->setAutoOpen(true);
            // An empty filter when the variable is unset; the text is handed to auditButtons as
            // is.
            const char* env = std::getenv("TV8_AUDIT_ONLY");
            const juce::String only = env != nullptr ? juce::String::fromUTF8(env) : juce::String();
            bool knobsOk = true;
            selftest::ButtonAuditHooks hooks;
            hooks.refresh = refreshAll;
            // After the presses, every listed knob must be finite and within min to max, with 1e-9
            // of slack. Ids with no knob are skipped. A picture is taken either way.
            hooks.afterPasses = [&] {
                knobsOk = lockedHub([](app::Tavrin& hub) {
                    for (const auto& id : hub.knobs().knobOrder()) {
                        const app::Knob* k = hub.knobs().knob(id);
                        if (k == nullptr)
                            continue;
                        // isfinite rejects NaN, which would otherwise pass both range comparisons.
                        if (!std::isfinite(k->value) || k->value < k->min - 1e-9 || k->value > k->max + 1e-9)
                            return false;
                    }
                    return true;
                });
                snap("after_buttons.png", *vp, {});
            };
            // Clicks the connect-MIDI button of the global controls when it has a handler.
            hooks.connectMidi = [vp] {
                if (const auto click = vp->globals->connectMidi.onClick)
                    click();
            };
            const int presses = selftest::auditButtons(*vp, only, hooks);
            print("INFO  " + juce::String(presses) + " button presses");
            // Only the knob check decides the result; the press count is only printed.
            return knobsOk ? juce::String() : juce::String("a knob out of its range");
        });
}

} // namespace tv8::gui
