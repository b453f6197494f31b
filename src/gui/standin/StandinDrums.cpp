// Stand-in for the drum section until it lands: a section of 710 px that paints nothing but
// holds the step grid and the pattern row at their places; each refresh is recorded with its
// flag. Delete this file when the real one exists.
#include "gui/DrumSection.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

DrumSection::DrumSection(Ctx& context)
    : Section(context, ""), grid(std::make_unique<DrumGrid>(context, voice)), row(std::make_unique<DrumPatternRow>(context))
{
    grid->setName("drumGrid");
    addAndMakeVisible(*grid);
    addAndMakeVisible(*row);
    grid->setBounds(20, 52, 830, 290);
    row->setBounds(392, 376, 431, 26);
}

DrumSection::~DrumSection() = default;
void DrumSection::paint(juce::Graphics&) {}

void DrumSection::refresh(app::Tavrin& hub, bool dirty)
{
    standin::record(dirty ? "drums 1" : "drums 0");
    grid->refresh(hub, dirty);
    row->refresh(hub);
}

int DrumSection::heightFor(int) { return 710; }

DrumPatternRow& DrumSection::patternRow() { return *row; }

juce::Rectangle<float> DrumSection::patternCell(int n) const
{
    const float w = static_cast<float>(row->getWidth()), h = static_cast<float>(row->getHeight());
    return {static_cast<float>(n) * (w - 25) / 15, h / 2 - 12.5f, 25, 25};
}

} // namespace tv8::gui
