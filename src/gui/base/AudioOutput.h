#pragma once
// Whether an audio output is running. The output's callback is what moves the transport, so
// without one PLAY starts a transport whose step never moves; the PLAY buttons, the top bar
// and the status line then say why. Message thread.
#include <juce_audio_devices/juce_audio_devices.h>

namespace tv8::app {
class Tavrin;
}

namespace tv8::gui {

// What the PLAY buttons' tooltip and, while the transport is on, the top bar and the status
// line say when no output runs.
inline constexpr const char* kNoAudioOutput =
    "No audio output is running, so the transport cannot move: choose one under CONNECT MIDI";

bool audioOutputRunning(juce::AudioDeviceManager& devices);

// kNoAudioOutput while the transport is on and no output runs, else empty. Hub locked.
juce::String stuckTransportText(const app::Tavrin& hub, juce::AudioDeviceManager& devices);

} // namespace tv8::gui
