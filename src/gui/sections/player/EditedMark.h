#pragma once
// Whether a slot plays its sound as the library holds it or edited (the " *" of the player
// and the sound list). The hub answers by writing both sounds as JSON, too dear for two views
// 30 times a second; the answer depends only on the sound played, the library entry it came
// from and the library's contents, so it is asked again only when one of these changed.
// Message thread, hub locked.
#include "app/core/Tavrin.h"
#include "sounds/SoundLibrary.h"

namespace tv8::gui {

class EditedMark {
public:
    bool of(app::Tavrin& hub, int slot)
    {
        const int entry = hub.librarySoundOf(slot);
        const int libraryVersion = app::soundLibraryVersion();
        synths::SoundPreset played = hub.soundPlayed(slot);
        if (!known || slot != lastSlot || entry != lastEntry || libraryVersion != lastVersion
            || !(played == lastPlayed)) {
            edited = hub.soundEdited(slot);
            known = true;
            lastSlot = slot;
            lastEntry = entry;
            lastVersion = libraryVersion;
            lastPlayed = std::move(played);
        }
        return edited;
    }

private:
    bool known = false;
    bool edited = false;
    int lastSlot = -1;
    int lastEntry = -1;
    int lastVersion = -1;
    synths::SoundPreset lastPlayed;
};

} // namespace tv8::gui
