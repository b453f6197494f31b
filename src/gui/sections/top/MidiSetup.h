#pragma once
// The content of the "Audio / MIDI" dialog: JUCE's selector for the output device, one
// toggle per MIDI input, RESCAN and the last message received. The inputs come through a
// small seam (the list, is-enabled, set-enabled) that defaults to JUCE's MIDI input list and
// the device manager, so tests can give a list of their own. Message thread.
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

#include "gui/base/Ctx.h"

namespace tv8::gui {

struct MidiInputSeam {
    std::function<juce::Array<juce::MidiDeviceInfo>()> list;
    std::function<bool(const juce::String& id)> isEnabled;
    std::function<void(const juce::String& id, bool on)> setEnabled;

    // JUCE's inputs, switched in the context's device manager.
    static MidiInputSeam system(juce::AudioDeviceManager& devices);
};

// The text shown when the system lists no MIDI input.
juce::String noMidiInputText();

class MidiSetup : public juce::Component, public juce::Timer {
public:
    MidiSetup(Ctx& context, MidiInputSeam seam);
    ~MidiSetup() override;

    // Rebuilds the toggles when the list of input identifiers changed, or always when forced.
    void rebuild(bool force);
    void resized() override;
    void timerCallback() override; // 4 Hz

    Ctx& ctx;
    MidiInputSeam inputSeam;
    juce::AudioDeviceSelectorComponent selector;
    juce::Label title, status, lastMessage;
    juce::TextButton rescan{"RESCAN"};
    juce::OwnedArray<juce::ToggleButton> inputs;
    juce::StringArray inputIds;
    int rebuilds = 0; // toggle lists built so far, for tests and benchmarks
};

} // namespace tv8::gui
