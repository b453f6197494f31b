// Stand-in for the sequencer section until it lands: a bare section with its four folds
// closed whose adopt calls leave the hosts empty; each refresh is recorded with its flag.
// Delete this file when the real one exists.
#include "gui/SeqSection.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

SeqSection::SeqSection(Ctx& context) : Section(context, "") {}
SeqSection::~SeqSection() = default;
void SeqSection::paint(juce::Graphics&) {}
void SeqSection::resized() {}
void SeqSection::refresh(app::Tavrin&, bool dirty) { standin::record(dirty ? "seq 1" : "seq 0"); }
int SeqSection::heightFor(int) { return 1363; }
void SeqSection::adoptSets(juce::Component&) { standin::record("adoptSets"); }
void SeqSection::adoptTwist(juce::Component&) { standin::record("adoptTwist"); }
void SeqSection::adoptVoice(juce::Component&) { standin::record("adoptVoice"); }
void SeqSection::adoptCauldron(juce::Component&) { standin::record("adoptCauldron"); }

} // namespace tv8::gui
