// Stand-in for the top bar and the global controls until they land: bare sections that
// paint nothing, the three global buttons and the two wheel sliders without pictures or hub
// links. Each refresh is recorded with its flag. Delete this file when the real ones exist.
#include "gui/GlobalControls.h"
#include "gui/TopSection.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

GlobalControls::GlobalControls(Ctx& context)
    : Section(context, ""), connectMidi("CONNECT MIDI", Tone::Neutral, 11), clear("CLEAR", Tone::Red, 11),
      file("FILE", Tone::Neutral, 11)
{
    clear.onClick = [this] { if (onClear) onClear(); };
    file.onClick = [this] { if (onFile) onFile(); };
    for (auto* s : {&pitchBend, &modWheel}) {
        s->setSliderStyle(juce::Slider::LinearHorizontal);
        s->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    }
    pitchBend.setRange(-1.0, 1.0);
    pitchBend.setValue(0.0, juce::dontSendNotification);
    modWheel.setRange(0.0, 1.0);
    pitchBend.getProperties().set("autoId", "knobPitchBend");
    modWheel.getProperties().set("autoId", "knobModWheel");
}

GlobalControls::~GlobalControls() = default;
void GlobalControls::paint(juce::Graphics&) {}
void GlobalControls::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "globals 1" : "globals 0"); }
int GlobalControls::heightFor(int) { return 0; }

TopSection::TopSection(Ctx& context) : Section(context, "") {}
TopSection::~TopSection() = default;
void TopSection::paint(juce::Graphics&) {}
void TopSection::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "topBar 1" : "topBar 0"); }
int TopSection::heightFor(int) { return 128; }

void TopSection::adoptGlobalButtons(Btn& midi, Btn& clr, Btn& fl)
{
    connectMidi = &midi;
    clear = &clr;
    file = &fl;
    for (auto* b : {&midi, &clr, &fl})
        addAndMakeVisible(b);
    midi.setBounds(560, 8, 90, 22);
    clr.setBounds(656, 8, 80, 22);
    fl.setBounds(742, 8, 80, 22);
}

} // namespace tv8::gui
