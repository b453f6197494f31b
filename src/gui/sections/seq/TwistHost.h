#pragma once
// A plain host on the page for one fold of the sequencer section (TWIST IT, MAGIC CAULDRON,
// or VOICE & DELAY with CHIP MODE): the section moves the fold's controls into it. It takes
// no clicks itself, so the page's painting shows through and stays reachable. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8::gui {

class TwistHost : public juce::Component {
public:
    TwistHost() { setInterceptsMouseClicks(false, true); }
};

} // namespace tv8::gui
