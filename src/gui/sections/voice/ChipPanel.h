#pragma once
// The CHIP MODE panel, 877 x 170 in the voice host: the active slot as a chip voice (its
// SlotChip) and the whole kit as chip drums (the DrumChipState). Each change copies the
// record under the hub lock, changes it and hands the whole record back; the hub ignores an
// equal one. A switched-off half's controls are dimmed, not disabled. refresh runs with the
// hub locked: on every refresh while its fold is open and once when it opens. Message
// thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "audio/DrumValues.h"
#include "gui/base/Ctx.h"
#include "gui/widgets/Knobs.h"
#include "gui/widgets/Widgets.h"
#include "synths/SlotSettings.h"

namespace tv8::gui {

class ChipPanel : public juce::Component {
public:
    explicit ChipPanel(Ctx& context);
    ~ChipPanel() override;

    // Hub locked.
    void refresh(app::Tavrin& hub);
    void resized() override;
    void paint(juce::Graphics& g) override;

    Btn chip;
    std::array<Btn, 5> waves;
    std::array<Btn, 4> arps;
    PlainKnob speed, vibrato, bits, rate, steps, width, era;
    Btn drums;
    PlainKnob drumEra, drumBits, drumRate;
    Ctx& ctx;

private:
    void editChip(const std::function<void(synths::SlotChip&)>& change);
    void editDrums(const std::function<void(mix::DrumChipState&)>& change);
    std::array<PlainKnob*, 7> slotKnobs();
    std::array<PlainKnob*, 3> kitKnobs();
};

} // namespace tv8::gui
