#pragma once
// The JUCE initialiser of a GUI benchmark program, include once per program, before any
// static that uses JUCE. Three things in this order:
// - X errors ignored, as JUCE does only inside a JUCEApplication: Xlib's default handler
//   would end the program on the first harmless error of a window without a window manager;
// - JUCE's list of the objects it deletes at shutdown made first: it is a static made on
//   first use, and when the first such object came only after the initialiser, the list
//   would be destroyed before the initialiser's shutdown walks it (a crash on exit);
// - the initialiser itself.
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/XErrors.h"

namespace tv8bench {

struct ShutdownListFirst {
    struct Early : juce::DeletedAtShutdown {};
    ShutdownListFirst()
    {
        tv8test::ignoreXErrors();
        delete new Early();
    }
};

inline const ShutdownListFirst shutdownListFirst;
inline const juce::ScopedJuceInitialiser_GUI juceInit;

} // namespace tv8bench
