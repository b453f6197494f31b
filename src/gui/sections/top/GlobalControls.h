#pragma once
// The global controls: a section of height 0 that owns the CONNECT MIDI, CLEAR and FILE
// buttons the top bar adopts and the pitch-bend and mod-wheel sliders the main view places
// beside the on-screen keyboard, links the sliders to the hub's "knobPitchBend" and
// "knobModWheel", and opens the Audio / MIDI dialog. refresh runs with the hub locked;
// message thread.
#include <functional>

#include "gui/base/Section.h"
#include "gui/sections/top/MidiSetup.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class GlobalControls : public Section {
public:
    explicit GlobalControls(Ctx& context);
    ~GlobalControls() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;

    // Calls onDeleted when the watched component goes.
    struct Watch : juce::ComponentListener {
        std::function<void()> onDeleted;
        void componentBeingDeleted(juce::Component&) override
        {
            if (onDeleted)
                onDeleted();
        }
    };

    std::function<void()> onClear, onFile;
    Btn connectMidi, clear, file;
    juce::Slider pitchBend, modWheel;
    bool syncing = false;
    Watch watch;
    juce::Component::SafePointer<juce::DialogWindow> midiWindow;
    // Where the dialog reads and switches MIDI inputs; tests replace it.
    MidiInputSeam midiInputs;

private:
    void openMidiDialog();
};

} // namespace tv8::gui
