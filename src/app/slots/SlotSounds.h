#pragma once
// The slots' sounds: putting a sound into a slot, its voice, CHIP MODE and reverb settings, the
// X/Y pads and their knobs, and the sound library with the user's kept sounds. The sounds
// themselves live in the slots (TavrinSlot::sound and its settings); this object holds what
// the operations share. Owned by the hub (Tavrin::slotSounds()); every call runs with the hub's
// lock held. A slot index outside 0..3 makes every operation here do nothing.
#include <string>

#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

namespace tv8::app {

class Hub;
class Knobs;
class Tempo;

class SlotSounds {
public:
    // The result of keeping or importing a sound: the name it was kept under, or why not.
    struct SoundImport {
        bool ok = false;
        std::string name;
        std::string message;
    };

    SlotSounds(Hub& hub, Knobs& knobs, Tempo& tempo);
    SlotSounds(const SlotSounds&) = delete;
    SlotSounds& operator=(const SlotSounds&) = delete;

    // ------ Slot sound settings (SlotSounds.cpp)
    // Puts a copy of the sound into the slot, without its non-finite parameters and with
    // its pads made finite and clamped. resetVoice reads the voice from the sound but keeps
    // the slot's delay sync and division.
    void setSlotSound(int slot, const tv8::synths::SoundPreset& sound, bool resetVoice);
    // Each stores only a change (and re-applies the sound only then); a number that is not
    // finite keeps the stored one. A synced voice takes its time from the tempo.
    void setSlotVoice(int slot, const tv8::synths::SlotVoice& voice);
    void setSlotChip(int slot, const tv8::synths::SlotChip& chip);
    // Reaches the host's reverb only: the sound is not applied again.
    void setSlotReverb(int slot, const tv8::synths::SlotReverb& reverb);
    // Sound, voice, CHIP, reverb, pads, tempo and engine choice into the slot's host, in that
    // order; a port without hosts keeps only the stored values.
    void slotSoundApply(int slot);
    // Re-times the synced delays after a tempo change: only "dly_time" is sent.
    void delaySyncFollow();
    // The sound's engine as an index of engineIds(); 0 for an unknown id.
    static int engineIndexOf(const tv8::synths::SoundPreset& sound);

    // While sounds are put in place again (a session, the slots' set-up), session saves
    // wait: the half-applied state must never be written.
    bool applyingSounds() const { return applying; }
    void setApplyingSounds(bool on) { applying = on; }

    // ------ The X/Y pads and their knobs (SlotSoundsPads.cpp)
    void initSoundKnobs();
    void syncPadKnobs();
    // Moves one pad coordinate (clamped; not finite: nothing) and sets again only the
    // parameters the pads reach, without resetting the engine.
    void padMovedIn(int slot, int pad, bool yAxis, double value);
    void padMoved(int pad, bool yAxis, double value);
    bool padActive(int pad) const;
    static bool isPadKnob(const std::string& id);
    // On a match sets pad and axis and gives true; otherwise leaves them untouched.
    static bool padOfKnob(const std::string& id, int& pad, bool& yAxis);

    // ------ Sound library (SlotSoundsLibrary.cpp)
    // The folder of kept sounds; empty: kept sounds live in the library until the end.
    const std::string& userSoundDir() const { return soundDir; }
    // Stores the folder and rebuilds the user's sounds from its ".json" files.
    void setUserSoundDir(const std::string& folder);
    int userSoundCount() const;
    // Puts the library sound into the selected slot; an index outside the library: nothing.
    void loadLibrarySound(int index);
    // The first library index of the slot sound's engine and name; -1 when none.
    int librarySoundOf(int slot) const;
    // Whether the slot's sound with its voice differs from its library entry; CHIP MODE and
    // reverb take no part.
    bool soundEdited(int slot) const;
    // The slot's sound with its voice settings written into the parameters.
    tv8::synths::SoundPreset soundPlayed(int slot) const;
    std::string soundExportText() const;
    SoundImport soundImportText(const std::string& text);
    // Writes the sound into the folder (never over another sound's file), enters it into
    // the library and puts it into the selected slot.
    SoundImport keepUserSound(tv8::synths::SoundPreset sound);
    // KEEP: the selected slot's sound as played, under a name no library sound has.
    SoundImport soundKeep();
    // Removes a user sound and deletes every file of it in the folder; false for a factory
    // index, an index past the end, or a file that could not be deleted.
    bool forgetUserSound(int index);

private:
    Hub& hub;
    Knobs& knobs;
    Tempo& tempo;
    bool applying = false;
    std::string soundDir;
};

} // namespace tv8::app
