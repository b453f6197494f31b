#pragma once
// The drum machine: the eleven voices in tv8::model::kDrumKeys order with their sound and FM
// settings, the kit's chip mode, name and volume, voice and kit mute and solo, the drum
// clipboard, and the operations on them and on the drum patterns. The drum patterns
// themselves are the drum lanes of slot 1's ORIGINAL list, reached through the hub, as are
// the port and the store; the drums are given the knobs and the pattern selection. Owned by
// the hub (Tavrin::drums()); every call runs with the hub's lock held (initDrums inside the
// hub's constructor).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "audio/DrumValues.h"
#include "model/Pattern.h"

namespace tv8::app {

class Hub;
class Knobs;
class Selection;

class Drums {
public:
    // One flag per voice.
    using VoiceFlags = std::array<bool, 11>;
    // The eleven lanes of one drum pattern, as the clipboard holds them.
    using Lanes = std::array<tv8::model::DrumLane, tv8::model::kDrumLaneCount>;

    Drums(Hub& hub, Knobs& knobs, Selection& selection);
    Drums(const Drums&) = delete;
    Drums& operator=(const Drums&) = delete;

    // ------ What the views and the files read
    const std::array<mix::DrumParams, 11>& params() const { return state.params; }
    const std::array<mix::DrumFmState, 11>& fm() const { return state.fm; }
    const VoiceFlags& mutes() const { return state.mute; }
    const VoiceFlags& solos() const { return state.solo; }
    const mix::DrumChipState& chip() const { return state.chip; }
    int selectedVoice() const { return state.selectedVoice; }
    bool voicesPushed() const { return state.voicesPushed; }
    const std::string& kitName() const { return state.kitName; }
    double drumVolume() const { return state.drumVolume; }
    bool drumMuted() const { return state.drumMuted; }
    bool drumSolo() const { return state.drumSolo; }
    std::int32_t drumFmSaveTimer() const { return state.drumFmSaveTimer; }
    double primedSampleRate() const { return state.primedSampleRate; }
    const std::optional<Lanes>& drumClipboard() const { return state.drumClipboard; }

    // ------ Drum kits and beats (src/app/drums/DrumsKits.cpp; the tables in sounds/DrumTables.h)
    // Kit n of the KIT menu into all eleven voices and the echo knobs; a negative n or one
    // past the end gives every voice its factory sound.
    void drumLoadKit(int n);
    // Beat n of the BEATS menu into every selected drum pattern; an n outside the table
    // does nothing.
    void drumLoadBeat(int n);

    // ------ Drum machine (src/app/drums/Drums.cpp, src/app/drums/DrumsSteps.cpp)
    // Voices are 0..10 in kDrumKeys order, drum patterns 1..16 (slot 1's ORIGINAL list)
    // and steps 0..15; every operation does nothing for a number outside these.
    // Reads the drum state from the store; sends nothing.
    void initDrums();
    // A name other than level, tune, tone, decay and send changes nothing.
    void drumSetParam(int voice, const std::string& name, double value);
    // Shows the voice's knobs in the drum section and auditions it.
    void drumSelectVoice(int voice);
    void drumPushVoice(int voice);
    void drumToggleStep(int pattern, int voice, int step);      // present lanes only
    void drumSetVelocity(int pattern, int voice, int step, double velocity); // likewise
    void drumSetStep(int pattern, int voice, int step, bool on); // makes the lane present
    void drumClearStep(int pattern, int voice, int step);       // likewise
    // (hit, velocity); (false, 1.0) for an absent lane or a number out of range.
    std::pair<bool, double> drumStepState(int pattern, int voice, int step);
    void drumToggleMute(int voice);
    void drumToggleSolo(int voice);
    bool drumsSilenced() const;
    void efmApplyDrumMute();
    void efmToggleDrumMute();
    void efmToggleDrumSolo();
    // A volume that is not finite changes nothing.
    void setDrumVolume(double volume);
    double drumCopy();
    void drumPaste();
    void drumCopyToAll();
    void drumCopyPattern(int from, int to);
    int drumCopyToRange();

    // ------ FM and chip drum settings (src/app/drums/DrumsFm.cpp)
    // Only engine fm is taken.
    void drumFmSetEngine(int voice, tv8::mix::DrumEngine engine);
    // Truncated toward zero; NaN, an infinity or a value outside the int range changes
    // nothing.
    void drumFmSetAlgo(int voice, double algo);
    // A name outside DRUM_FM_KNOBS changes nothing.
    void drumFmSetKnob(int voice, const std::string& name, double value);
    void drumFmReset(int voice);
    // Writes "drumFm.v2" 300 ms of loop time after the last call.
    void drumFmSave();
    void setDrumChip(const tv8::mix::DrumChipState& chip);

    // ------ Drum dispatch (src/app/drums/DrumsDispatch.cpp)
    // An audition at the port's current time, only once audio has started.
    void drumTrigger(int voice);
    // Every drum hit: recorder, random priming, then the port.
    void drumDispatch(int voice, double time, double velocity);

    // ------ Putting state in place without the operations' sends, saves and redraws: for a
    // project, a session or a reset that sets everything at once, and for a private hub.
    // A voice outside 0..10 does nothing; the selected voice is stored as given.
    void putParams(int voice, const mix::DrumParams& params);
    void putFm(int voice, const mix::DrumFmState& fm);
    void putVoiceMute(int voice, bool muted);
    void putVoiceSolo(int voice, bool soloed);
    void putVoiceMutes(const VoiceFlags& muted) { state.mute = muted; }
    void putVoiceSolos(const VoiceFlags& soloed) { state.solo = soloed; }
    void putDrumMuted(bool muted) { state.drumMuted = muted; }
    void putDrumSolo(bool soloed) { state.drumSolo = soloed; }
    void putSelectedVoice(int voice) { state.selectedVoice = voice; }
    void putKitName(std::string name) { state.kitName = std::move(name); }
    void putDrumClipboard(std::optional<Lanes> lanes) { state.drumClipboard = std::move(lanes); }
    // The hub's engine start hands the voices and chip over (true); a new engine has none.
    void setVoicesPushed(bool pushed) { state.voicesPushed = pushed; }

private:
    struct State {
        std::array<mix::DrumParams, 11> params{};
        std::array<mix::DrumFmState, 11> fm{}; // FM amount 0.3 from the constructor
        VoiceFlags mute{};
        VoiceFlags solo{};
        mix::DrumChipState chip{};
        int selectedVoice = 0;     // the voice whose knobs the drum section shows
        bool voicesPushed = false; // voices and chip handed to the current engine

        std::string kitName = "Tavrin"; // the kit loaded last; "Tavrin" for the factory sound
        double drumVolume = 70;         // 0..100; the drum bus gain is a hundredth of it
        bool drumMuted = false;         // the whole kit muted
        bool drumSolo = false;          // the whole kit soloed against the slots
        std::optional<Lanes> drumClipboard; // the copied drum pattern
        double drumClipboardFrom = 1;       // the number of the pattern it came from

        std::int32_t drumFmSaveTimer = 0; // the pending debounced save; kept after it fires
        double primedSampleRate = 0;      // the rate at which an analog BD, SD, RS or HC last drew
    };

    Hub& hub;
    Knobs& knobs;
    Selection& selection;
    State state;
};

} // namespace tv8::app
