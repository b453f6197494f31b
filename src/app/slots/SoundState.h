#pragma once
// The hub's slot sound state: the flag that holds session saves back while sounds are put in
// place again, and the folder of the user's kept sounds. Owned by the hub through
// Tavrin::soundState and touched only with the hub's lock held.
#include <string>

namespace tv8::app {

struct SoundState {
    // Slot sound settings (src/app/slots/TavrinSound.cpp).
    bool applyingSounds = false; // suppresses session saves while sounds are re-applied

    // Sound library (src/app/slots/TavrinLibrary.cpp).
    std::string userSoundDir; // empty: kept sounds live in the library until the end
};

} // namespace tv8::app
