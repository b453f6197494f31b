// Stand-in for the drum section until it lands: a bare section of 710 px that paints
// nothing; each refresh is recorded with its flag. Delete this file when the real one exists.
#include "gui/DrumSection.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

DrumSection::DrumSection(Ctx& context) : Section(context, "") {}
DrumSection::~DrumSection() = default;
void DrumSection::paint(juce::Graphics&) {}
void DrumSection::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "drums 1" : "drums 0"); }
int DrumSection::heightFor(int) { return 710; }

} // namespace tv8::gui
