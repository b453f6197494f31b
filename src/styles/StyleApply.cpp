// Styles and the hub: applying a style (sounds, CHIP states, kit, tempo, beat) and capturing
// the hub's current state as one.
// Both functions run with the hub's lock held.
#include "styles/Styles.h"

#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "sounds/DrumTables.h"

namespace tv8::gui::styles {

namespace {

// The index of the first table entry whose string members match; -1 when none does.
int findEntry(const json::Value* table, const char* key1, const std::string& v1, const char* key2 = nullptr,
              const std::string& v2 = {})
{
    // A missing table, or one that is not an array, matches nothing.
    if (!table || table->kind != json::Kind::Array)
        return -1;
    const auto matches = [](const json::Value& e, const char* key, const std::string& v) {
        const json::Value* m = e.get(key);
        return m && m->kind == json::Kind::String && m->str == v;
    };
    // Without key2 only key1 is compared: the kit lookup matches by name alone, while the beat
    // lookup needs both style and name to match.
    for (std::size_t i = 0; i < table->arr.size(); ++i)
        if (matches(table->arr[i], key1, v1) && (!key2 || matches(table->arr[i], key2, v2)))
            return static_cast<int>(i);
    return -1;
}

// Whether the selected drum patterns hold no hit in any present lane.
bool selectionHasNoDrumHits(app::Tavrin& hub)
{
    const model::PatternRow& list = hub.slots[0].song;
    for (const double p : hub.selection().patternSelection()) {
        // Selection entries are 1-based pattern numbers held as doubles. NaN and anything outside
        // 1..16 fail this test and are skipped.
        if (!(p >= 1 && p <= 16))
            continue;
        // The cast truncates, so 3.7 picks pattern 3, at index 2.
        const auto i = static_cast<std::size_t>(p) - 1;
        // Missing or null patterns count as holding no hits.
        if (i >= list.size() || !list[i])
            continue;
        for (const auto& lane : list[i]->drums)
            if (lane)
                for (const bool hit : lane->pattern)
                    if (hit)
                        return false;
    }
    // An empty selection also ends here, so the beat is loaded.
    return true;
}

} // namespace

StyleResult apply(app::Tavrin& hub, const Style& style)
{
    StyleResult r;
    for (int k = 0; k < 4; ++k) {
        const auto sk = static_cast<std::size_t>(k);
        // A slot without a style sound keeps its sound and its CHIP state.
        if (!style.hasSound[sk])
            continue;
        hub.slotSounds().setSlotSound(k, style.sounds[sk], true);
        ++r.sounds;
        // A style chip replaces the slot's state whole and counts in chipsOn only when it is on.
        // With no style chip, a slot whose CHIP MODE is on is switched off with its other settings
        // kept.
        if (const auto& chip = style.chips[sk]) {
            hub.slotSounds().setSlotChip(k, *chip);
            if (chip->on)
                ++r.chipsOn;
        } else if (hub.slots[sk].chip.on) {
            synths::SlotChip off = hub.slots[sk].chip;
            off.on = false;
            hub.slotSounds().setSlotChip(k, off);
            ++r.chipsOff;
        }
    }

    // The drums follow the same rule as the slots, and their switches count in the same totals.
    if (style.drumChip) {
        hub.drums().setDrumChip(*style.drumChip);
        if (style.drumChip->on)
            ++r.chipsOn;
    } else if (hub.drums().chip().on) {
        mix::DrumChipState off = hub.drums().chip();
        off.on = false;
        hub.drums().setDrumChip(off);
        ++r.chipsOff;
    }

    if (style.kit.isNotEmpty()) {
        // "Tavrin" loads index -1 without a table lookup. A kit name found in neither place
        // changes nothing and is not reported.
        if (style.kit == "Tavrin")
            hub.drums().drumLoadKit(-1);
        else if (const int n = findEntry(synths::drumKits(), "name", style.kit.toStdString()); n >= 0)
            hub.drums().drumLoadKit(n);
    }

    if (style.bpm > 0)
        hub.tempo().setTempo(style.bpm);

    if (style.beatStyle.isNotEmpty()) {
        const int n = findEntry(synths::drumBeats(), "style", style.beatStyle.toStdString(), "name",
                                style.beatName.toStdString());
        // A beat that is not found sets neither flag. When the selected patterns already hold
        // hits, they are kept and only beatSkipped is reported.
        if (n >= 0) {
            if (selectionHasNoDrumHits(hub)) {
                hub.drums().drumLoadBeat(n);
                r.beatLoaded = true;
            } else {
                r.beatSkipped = true;
            }
        }
    }
    return r;
}

Style capture(const app::Tavrin& hub, const juce::String& name)
{
    Style s;
    // Every slot is marked as having a sound and every chip state is stored, so applying a
    // captured style sets all four sounds and CHIP states.
    s.name = name.trim();
    s.bpm = hub.tempo().bpm();
    // The kit name's bytes are read as UTF-8 with an explicit length.
    s.kit = juce::String::fromUTF8(hub.drums().kitName().data(), static_cast<int>(hub.drums().kitName().size()));
    for (int k = 0; k < 4; ++k) {
        const auto sk = static_cast<std::size_t>(k);
        s.sounds[sk] = hub.slotSounds().soundPlayed(k);
        s.hasSound[sk] = true;
        s.chips[sk] = hub.slots[sk].chip;
    }
    s.drumChip = hub.drums().chip();
    return s;
}

} // namespace tv8::gui::styles
