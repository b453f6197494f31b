#pragma once
// Whether a slot plays its sound as the library holds it or edited (the " *" of the player
// and the sound list). The hub answers by writing both sounds as JSON, too dear for two views
// 30 times a second; the answer depends only on the sound played (the slot's sound and its
// voice settings), the library entry it came from and the library's contents, so it is asked
// again only when one of these changed.
// Message thread, hub locked.
#include "app/base/Tavrin.h"
#include "app/slots/SlotSounds.h"
#include "sounds/SoundLibrary.h"

namespace tv8::gui {

class EditedMark {
public:
    bool of(app::Tavrin& hub, int slot)
    {
        const int entry = hub.slotSounds().librarySoundOf(slot);
        const int libraryVersion = synths::soundLibraryVersion();
        // The sound played is the slot's sound with its voice settings applied; comparing
        // those two as they stand spares a copy of the sound every refresh.
        const app::TavrinSlot* s = slot >= 0 && slot < static_cast<int>(hub.slots.size())
                                       ? &hub.slots[static_cast<std::size_t>(slot)]
                                       : nullptr;
        if (!known || slot != lastSlot || entry != lastEntry || libraryVersion != lastVersion || s == nullptr
            || !(s->voice == lastVoice) || !(s->sound == lastSound)) {
            edited = hub.slotSounds().soundEdited(slot);
            known = s != nullptr;
            lastSlot = slot;
            lastEntry = entry;
            lastVersion = libraryVersion;
            if (s != nullptr) {
                lastSound = s->sound;
                lastVoice = s->voice;
            }
        }
        return edited;
    }

private:
    bool known = false;
    bool edited = false;
    int lastSlot = -1;
    int lastEntry = -1;
    int lastVersion = -1;
    synths::SoundPreset lastSound;
    synths::SlotVoice lastVoice;
};

} // namespace tv8::gui
