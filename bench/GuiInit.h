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
#include "gui/look/TavrinLook.h"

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

// The dark look as the program installs it: JUCE's default, with the typefaces resolved
// afresh so that fonts come from the embedded faces. Made after the initialiser and gone
// before its shutdown, leaving JUCE no look of ours then.
struct Look {
    tv8::gui::TavrinLook dark;
    Look()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&dark);
        juce::Typeface::clearTypefaceCache();
    }
    ~Look() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
};

inline void lookOnce()
{
    static Look look;
}

} // namespace tv8bench
