// Stand-in for the sets host until the sets grid lands: an empty frame that paints nothing.
// Delete this file when the real one exists.
#include "gui/SetsHost.h"

namespace tv8::gui {

SetsHost::SetsHost() = default;
SetsHost::~SetsHost() = default;
void SetsHost::paint(juce::Graphics&) {}
void SetsHost::paintOverChildren(juce::Graphics&) {}

} // namespace tv8::gui
