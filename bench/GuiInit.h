#pragma once
// The JUCE initialiser of a GUI benchmark program, include once per program. JUCE keeps the
// objects it deletes at shutdown in a static list made on first use; when the first such
// object comes only after the initialiser, the list is destroyed before the initialiser's
// shutdown walks it, and the program crashes on exit. Making the list first avoids that.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8bench {

struct ShutdownListFirst {
    struct Early : juce::DeletedAtShutdown {};
    ShutdownListFirst() { delete new Early(); }
};

inline const ShutdownListFirst shutdownListFirst;
inline const juce::ScopedJuceInitialiser_GUI juceInit;

} // namespace tv8bench
