// The light palette record, filled on first use so that it is ready before any look exists.
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

// The one LightPalette, shared by makeLight and pal.
LightPalette& record()
{
    static LightPalette p;
    return p;
}

} // namespace

// Sets every colour field and overwrites whatever the record held before, so calling it again
// undoes any change made to the record.
void makeLight()
{
    LightPalette& p = record();
    p.page = juce::Colour(0xFFE6E3DB);
    p.sheet = juce::Colour(0xFFF5F2EC);
    p.button = juce::Colour(0xFFFBF9F5);
    p.field = juce::Colour(0xFFFFFFFF);
    p.ink = juce::Colour(0xFF4A4743);
    p.inkSoft = juce::Colour(0xFF8A857E);
    p.rule = juce::Colour(0xFFCFCABF);
    p.accent = juce::Colour(0xFFCB471D);
    p.accentWash = juce::Colour(0xFFFBDCCD);
    p.onAccent = juce::Colour(0xFFFFFFFF);
    p.action = juce::Colour(0xFFCB471D);
    p.actionAlt = juce::Colour(0xFFCB471D);
    p.stone = juce::Colour(0xFFE9E5DD);
    p.stoneLine = juce::Colour(0xFFD3CEC4);
    p.knobFace = juce::Colour(0xFFF7F6F2);
    p.stoneDeep = juce::Colour(0xFFCFCBC0);
    p.white = juce::Colour(0xFFFFFFFF);
    p.graphite = juce::Colour(0xFF5F5B56);
    p.cream = juce::Colour(0xFFFBFAF7);
    p.creamDeep = juce::Colour(0xFFF1EEE8);
    p.setCaptured = juce::Colour(0xFF3A7F5C);
    p.setBuild = juce::Colour(0xFF6986CF);
    p.banner = juce::Colour(0xFF65635F);
    p.dark = juce::Colour(0xFF65635F);
    p.onDark = juce::Colour(0xFFFFFFFF);
    p.outline = juce::Colour(0xFF6F6B65);
    p.label = juce::Colour(0xFF5F5B56);
    p.amber = juce::Colour(0xFFE7A23A);
}

const LightPalette& pal()
{
    // The comma expression runs makeLight exactly once, on the first call, through static
    // initialisation; later calls only return the record.
    static const bool filled = (makeLight(), true);
    (void)filled;
    return record();
}

// Set 1 gives the captured colour, set 2 the build colour, and any other value, 0 included, gives
// the accent.
juce::Colour colourOfSet(int set)
{
    const LightPalette& p = pal();
    return set == 1 ? p.setCaptured : set == 2 ? p.setBuild : p.accent;
}

} // namespace tv8::gui
