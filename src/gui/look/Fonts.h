#pragma once
// The embedded Nunito typefaces and the rule that picks one for a font request.
// Views ask for the default sans-serif family through labelFont / monoFont; the
// look maps that family, and the name "Inter Black", onto the embedded faces.
// Message thread.
#include <juce_graphics/juce_graphics.h>

namespace tv8::gui {

// Seven typefaces from five embedded files, in this order; kept for the program's life.
struct Faces {
    juce::Typeface::Ptr regular, italic, regular2, bold, bold2, boldItalic, black;
};

// Made on the first call.
const Faces& faces();

// The typeface rule: an embedded face for the default sans-serif family and for
// "Inter Black", or null when the caller should give the base look's answer.
juce::Typeface::Ptr typefaceFor(const juce::Font& f);

// The default sans-serif family at that height, bold or plain. Both names exist
// because read-outs and labels are told apart in the views; they are one face.
juce::Font labelFont(float size, bool bold);
juce::Font monoFont(float size, bool bold);

} // namespace tv8::gui
