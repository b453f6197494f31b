#pragma once
// The player row: which slot is active and what it plays, the preview buttons (ARP, MELODY,
// CHORD, SIMPLE, MUSICAL), the preview octave and KEEP. It keeps only the texts it shows;
// every state comes from the hub on refresh, which runs with the hub locked. Message thread.
#include "gui/base/Section.h"
#include "gui/sections/player/EditedMark.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class PlayerSection : public Section {
public:
    explicit PlayerSection(Ctx& context);
    ~PlayerSection() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
    // KEEP: the slot's sound as played becomes a user sound; the hint shows the result.
    void keepSound();

    Btn arp, melody, chord, simple, musical;
    Btn octDown, octUp;
    juce::String octText;
    Btn keep;
    Label keepHint;
    juce::String titleText, soundText;
    EditedMark editedMark;

    static constexpr int kHeight = 248;
};

// "0", "+1", "-2": the preview octave as the row shows it.
juce::String octaveText(int octave);

} // namespace tv8::gui
