// Stand-in for the character pads and the Automation panel until they land: bare sections
// that paint nothing; each refresh and each armed state is recorded. Delete this file when
// the real ones exist.
#include "gui/AutoSection.h"
#include "gui/PadCard.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

PadCard::PadCard(Ctx& context) : Section(context, "") {}
PadCard::~PadCard() = default;
void PadCard::paint(juce::Graphics&) {}
void PadCard::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "pads 1" : "pads 0"); }
int PadCard::heightFor(int) { return 246; }

AutoSection::AutoSection(Ctx& context) : Section(context, "Automation") {}
AutoSection::~AutoSection() = default;
void AutoSection::paint(juce::Graphics&) {}
void AutoSection::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "autoPanel 1" : "autoPanel 0"); }
int AutoSection::heightFor(int) { return 1669; }
void AutoSection::setArmed(bool armed) { standin::record(armed ? "setArmed 1" : "setArmed 0"); }

} // namespace tv8::gui
