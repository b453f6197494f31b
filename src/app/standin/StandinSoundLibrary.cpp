// Stand-in for the sound library until it lands: every role gets the "Init" sound of a
// fresh "vudid" engine, and the user sound folder is only remembered.
// Delete this file when the real library exists.
#include "app/Tavrin.h"
#include "sounds/SoundLibrary.h"
#include "synths/Vudid.h"

namespace tv8::app {

synths::SoundPreset defaultSoundFor(const std::string&)
{
    return synths::capture(*synths::makeVudid(), "Init");
}

void Tavrin::setUserSoundDir(const std::string& folder)
{
    userSoundDir = folder;
}

} // namespace tv8::app
