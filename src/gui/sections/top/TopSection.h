#pragma once
// The top bar: 128 px at the top of the column with the output and CPU meters (and under
// them, while the transport is on without an output, why it does not move), the four slot
// pills and their volume sliders, the DRUMS pill and slider, the master knob, and the picture
// buttons; it adopts the global CONNECT MIDI, CLEAR and FILE buttons and owns the About
// window. refresh runs with the hub locked and shows the hub's state every tick; the meters
// run 30 times a second on the window's frames, without the hub lock. Message thread.
#include <array>
#include <functional>

#include "gui/base/Section.h"
#include "gui/sections/top/SlotPill.h"
#include "gui/widgets/FrameTimer.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class TopSection : public Section {
public:
    explicit TopSection(Ctx& context);
    ~TopSection() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
    void adoptGlobalButtons(Btn& connectMidi, Btn& clear, Btn& file);
    // Opens the About window, or brings the open one to the front.
    void showAbout();
    // The meters: reads the context's peak and CPU load; no hub lock.
    void timerCallback();
    // Stops the meters' ticks (tests tick them themselves).
    void stopTicks() { meterTicks.stop(); }

    struct SlotUi {
        juce::Slider volume;
    };

    // part 0-3: a slot's pill, 4: the drums pill.
    std::function<void(int part, juce::Component& pill)> onDragMidi;
    Btn* connectMidi = nullptr;
    Btn* clear = nullptr;
    Btn* file = nullptr;
    SlotPill drumsPill;
    juce::Slider drumsVolume;
    std::array<SlotUi, 4> volumes;
    std::array<SlotPill, 4> pills;
    Btn panic, about;
    juce::Component::SafePointer<juce::DialogWindow> aboutWindow;
    MasterKnob master;
    bool settingMaster = false;
    bool mutesCleared = false;
    juce::Rectangle<int> masterTextArea{788, 0, 40, 13};
    juce::Rectangle<float> peakMeter{10.5f, 2.5f, 80.0f, 20.0f}, cpuMeter{104.5f, 2.5f, 80.0f, 20.0f};
    float peakLevel = 0, peakHold = 0, cpuLevel = 0;
    int peakPx = -1, holdPx = -1, cpuPx = -1;
    // Under the meters, left of the pills: why a transport that is on does not move, in the
    // first screenful, where the musician looks after PLAY (the status line is far below).
    // Empty while an output runs or the transport is off.
    juce::String noOutputText;
    juce::Rectangle<int> noOutputArea{8, 40, 128, 64};
    FrameTimer meterTicks{*this, [this] { timerCallback(); }}; // last: stops first

    static constexpr int kHeight = 128;
    static const char* const kPillTip;
    static const char* const kDrumsTip;
};

// The role as a pill shows it: "chords" in any case reads KEYS, anything else upper case.
juce::String pillLabel(const std::string& role);

// A meter value as drawn pixels: clamped to 0..1.2 (NaN as 0) times the bar's 74 px, rounded.
int meterPixels(float value);

} // namespace tv8::gui
