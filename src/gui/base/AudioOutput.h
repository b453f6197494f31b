#pragma once
// Whether an audio output is running. The output's callback is what moves the transport, so
// without one PLAY starts a transport whose step never moves; the PLAY buttons and the
// status line then say why. Message thread.
#include <juce_audio_devices/juce_audio_devices.h>

namespace tv8::gui {

// What the PLAY buttons' tooltip and, while the transport is on, the status line say when
// no output runs.
inline constexpr const char* kNoAudioOutput =
    "No audio output is running, so the transport cannot move: choose one under CONNECT MIDI";

bool audioOutputRunning(juce::AudioDeviceManager& devices);

} // namespace tv8::gui
