// Whether the device manager has an output device that is playing, and what a transport
// that cannot move says.
#include "gui/base/AudioOutput.h"

#include "app/base/Tavrin.h"
#include "app/transport/Transport.h"

namespace tv8::gui {

bool audioOutputRunning(juce::AudioDeviceManager& devices)
{
    juce::AudioIODevice* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && !device->getActiveOutputChannels().isZero();
}

juce::String stuckTransportText(const app::Tavrin& hub, juce::AudioDeviceManager& devices)
{
    return hub.transport().seqRunning() && !audioOutputRunning(devices) ? juce::String(kNoAudioOutput) : juce::String();
}

} // namespace tv8::gui
