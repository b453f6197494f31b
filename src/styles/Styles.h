#pragma once
// Styles: a starting point for a whole groove (tempo, drum kit and beat, the four slot sounds
// and the CHIP MODE states of the slots and the drums). Eight are built in; the user saves
// more as "tavrin8-style" files in the styles folder. `apply` and `capture` run with the hub's
// lock held; everything else needs no lock, except that the first use of the factory list
// reads the sound library and so runs under the lock too. Nothing here keeps state but the
// factory list. Uses juce_core only.
#include <array>
#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

#include "audio/DrumValues.h"
#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

namespace tv8::app {
class Tavrin;
}

namespace tv8::gui::styles {

struct Style {
    juce::String name;
    double bpm = 0;            // 0 or less keeps the hub's tempo
    juce::String kit;          // empty keeps the kit
    juce::String beatStyle;    // empty keeps the drum patterns
    juce::String beatName;
    std::array<tv8::synths::SoundPreset, 4> sounds{}; // slots 0..3
    std::array<bool, 4> hasSound{};
    std::array<std::optional<tv8::synths::SlotChip>, 4> chips{};
    std::optional<tv8::mix::DrumChipState> drumChip;
    bool factory = false;      // set by all(): bears a factory style's name
    bool overridden = false;   // set by all(): a user file takes the factory style's place
};

// What apply did, for the one-line report.
struct StyleResult {
    int sounds = 0;            // slot sounds set
    int chipsOff = 0;          // slots, and the drums, whose CHIP MODE was switched off
    int chipsOn = 0;           // CHIP states applied with on, the drums included
    bool beatLoaded = false;
    bool beatSkipped = false;  // the beat was found but the selected patterns hold drum hits
};

// The eight factory styles, built on first use from the sound library of that moment.
const std::vector<Style>& factory();
// The first factory style of exactly that name, or null.
const Style* factoryNamed(const juce::String& name);
// The style files directly in the folder, by full path ignoring case; files that are no
// style are left out.
std::vector<Style> user(const juce::File& folder);
// The factory styles, each replaced by the first user style of its name, then the user's
// other styles.
std::vector<Style> all(const juce::File& folder);
// The folder's child named after the trimmed name made legal, plus ".json".
juce::File fileFor(const juce::File& folder, const juce::String& name);
// On success replaces the style whole; false, style untouched, for a file that cannot be
// loaded or is no style.
bool read(const juce::File& file, Style& style);
// Through a temporary file beside the target: a failed write leaves the old file.
bool write(const Style& style, const juce::File& file);

StyleResult apply(tv8::app::Tavrin& hub, const Style& style);
Style capture(const tv8::app::Tavrin& hub, const juce::String& name);

} // namespace tv8::gui::styles
