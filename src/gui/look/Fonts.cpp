// The Nunito faces, made once from the embedded files, and the typeface rule.
#include "gui/look/Fonts.h"

#include "Tv8Panels.h"

namespace tv8::gui {

namespace {

// Builds a typeface from a font file held in memory; the int size is cast to size_t.
juce::Typeface::Ptr make(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

juce::Font plainOrBold(float size, bool bold)
{
    // JUCE 7 has no FontOptions; this one helper is the place to change when it does.
    return juce::Font(size, bold ? juce::Font::bold : juce::Font::plain);
}

} // namespace

const Faces& faces()
{
    // Made once, on the first call, as a function-local static; the order follows the Faces
    // fields, and regular and regular2 come from one file, as do bold and bold2.
    static const Faces f{
        make(Tv8Panels::NunitoRegular_ttf, Tv8Panels::NunitoRegular_ttfSize),
        make(Tv8Panels::NunitoItalic_ttf, Tv8Panels::NunitoItalic_ttfSize),
        make(Tv8Panels::NunitoRegular_ttf, Tv8Panels::NunitoRegular_ttfSize),
        make(Tv8Panels::NunitoBold_ttf, Tv8Panels::NunitoBold_ttfSize),
        make(Tv8Panels::NunitoBold_ttf, Tv8Panels::NunitoBold_ttfSize),
        make(Tv8Panels::NunitoBoldItalic_ttf, Tv8Panels::NunitoBoldItalic_ttfSize),
        make(Tv8Panels::NunitoBlack_ttf, Tv8Panels::NunitoBlack_ttfSize),
    };
    return f;
}

// "Inter Black" gets the black face. The default sans-serif family is chosen by style: bold and
// italic together give boldItalic, bold alone bold2, italic alone italic, and neither gives
// regular. Any other family, or a face that was not made, gives null.
juce::Typeface::Ptr typefaceFor(const juce::Font& font)
{
    const Faces& f = faces();
    const juce::String name = font.getTypefaceName();
    if (name == "Inter Black" && f.black != nullptr)
        return f.black;
    if (name == juce::Font::getDefaultSansSerifFontName()) {
        const bool bold = font.isBold();
        const bool italic = font.isItalic();
        const juce::Typeface::Ptr chosen = bold && italic ? f.boldItalic
            : bold                                      ? f.bold2
            : italic                                    ? f.italic
                                                        : f.regular;
        if (chosen != nullptr)
            return chosen;
    }
    return nullptr;
}

// labelFont and monoFont return the same font for the same arguments.
juce::Font labelFont(float size, bool bold)
{
    return plainOrBold(size, bold);
}

juce::Font monoFont(float size, bool bold)
{
    return plainOrBold(size, bold);
}

} // namespace tv8::gui
