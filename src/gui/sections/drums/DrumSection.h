#pragma once
// The drum section at the bottom of the column (710 px for the 877 px column): the step grid
// and the pattern row with every drum control around them (SOLO, SYNC, the KIT and BEATS
// menus, CLEAR DRUMS, Copy to Range, the small transport, the voice buttons, the FM voice
// panel and the DRUM DELAY). Every control works on the one selected voice, mirrored in the
// hub's drum state. refresh runs with the hub locked; handlers lock it themselves. Message
// thread. The section paints nothing: the main view paints what lies behind it.
#include <array>
#include <functional>
#include <memory>

#include "gui/base/Section.h"
#include "gui/sections/drums/DrumGrid.h"
#include "gui/sections/drums/DrumPatternRow.h"
#include "gui/widgets/Knobs.h"
#include "gui/widgets/Select.h"
#include "gui/widgets/Widgets.h"
#include "sounds/DrumTables.h"

namespace tv8::gui {

class DrumSection : public Section {
public:
    explicit DrumSection(Ctx& context);
    ~DrumSection() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;

    // Moves through the beat table (wrapping) and loads that beat into the selected patterns.
    void stepBeat(int delta);
    // The two menus as they would open now; the buttons only show them. Hub not locked.
    juce::PopupMenu kitMenu();
    juce::PopupMenu beatsMenu();
    // What a choice of item id does; 0 (dismissed) does nothing.
    void kitChosen(int id);
    void beatChosen(int id);

    // For the self-test: the row, and cell n's box in the row's coordinates.
    DrumPatternRow& patternRow();
    juce::Rectangle<float> patternCell(int n) const;

    // Members in the order the self-test and the layout know them.
    int voice = 0; // the selected voice; before grid, which keeps a reference to it
    std::unique_ptr<DrumGrid> grid;
    Btn syncButton, copyRangeButton, clearButton, soloButton, kitButton, beatsButton;
    Btn prevBeatButton, nextBeatButton;
    int beatIndex = -1; // the beat loaded last; -1 before any
    std::array<std::unique_ptr<PlainKnob>, 5> voiceKnobs;
    Select algoSelect;
    Btn resetButton, hitButton;
    std::array<std::unique_ptr<Btn>, 11> laneButtons, voiceButtons;
    Btn playButton, recButton, nextButton, backButton, setPill;
    std::unique_ptr<DrumPatternRow> row;
    std::array<std::unique_ptr<PlainKnob>, 11> fmKnobs;
    std::array<std::unique_ptr<KnobView>, 5> echoKnobs;
    LampSwitch echoLamp;

    // Seam for tests: shows a menu at the button and hands the chosen id on (0 when
    // dismissed). The default shows it asynchronously in the light look.
    std::function<void(juce::PopupMenu, juce::Component& at, std::function<void(int)> chosen)> showMenu;
    // Seams for tests: the kit and beat tables (arrays of objects; null counts as empty).
    const json::Value* (*kitTable)() = synths::drumKits;
    const json::Value* (*beatTable)() = synths::drumBeats;

private:
    void selectVoice(int v);
    void lampClicked();
    void recClicked();
    void syncClicked();

    int shownVoice = -1;     // the voice the knobs and the double-click values were set for
    int pillSet = 0;         // the set the pill was last made for
    juce::String copyTip;    // Copy to Range's tooltip as last set
};

// The knobs' value texts. Whole numbers round halves to even; two-decimal and one-decimal
// texts round halves up, and a negative value that rounds to zero prints without "-".
juce::String drumPercentText(double v);  // "12 %"
juce::String drumTimeText(double v);     // "250 ms", "1.50 s"
juce::String drumTuneText(double v);     // "+0.5 st", "-24.0 st"
juce::String drumRatioText(double v);    // "x 0.25"
juce::String drumPitchEnvText(double v); // "+12 st"
juce::String drumBlendText(double v);    // "A50 F50"

// Width of a lane button for its text: 27 when the text is under 14 px in bold 11, else
// the text's width + 14.
int laneButtonWidth(const juce::String& text);

} // namespace tv8::gui
