#pragma once
// The drum section at the bottom of the column (710 px for the 877 px column): the step grid
// and the pattern row with the drum controls around them. refresh runs with the hub locked;
// message thread.
#include <memory>

#include "gui/DrumGrid.h"
#include "gui/DrumPatternRow.h"
#include "gui/Section.h"

namespace tv8::gui {

class DrumSection : public Section {
public:
    explicit DrumSection(Ctx& context);
    ~DrumSection() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;

    // For the self-test: the row, and cell n's box in the row's coordinates.
    DrumPatternRow& patternRow();
    juce::Rectangle<float> patternCell(int n) const;

    int voice = 0; // the voice whose knobs the section shows
    std::unique_ptr<DrumGrid> grid;
    std::unique_ptr<DrumPatternRow> row;
};

} // namespace tv8::gui
