#pragma once
// The global controls: a section of height 0 that owns the CONNECT MIDI, CLEAR and FILE
// buttons the top bar adopts and the pitch-bend and mod-wheel sliders the main view places
// beside the on-screen keyboard. refresh runs with the hub locked; message thread.
#include <functional>

#include "gui/Section.h"
#include "gui/Widgets.h"

namespace tv8::gui {

class GlobalControls : public Section {
public:
    explicit GlobalControls(Ctx& context);
    ~GlobalControls() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;

    std::function<void()> onClear, onFile;
    Btn connectMidi, clear, file;
    juce::Slider pitchBend, modWheel;
};

} // namespace tv8::gui
