// Whether the device manager has an output device that is playing.
#include "gui/base/AudioOutput.h"

namespace tv8::gui {

bool audioOutputRunning(juce::AudioDeviceManager& devices)
{
    juce::AudioIODevice* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && !device->getActiveOutputChannels().isZero();
}

} // namespace tv8::gui
