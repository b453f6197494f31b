#pragma once
// The two colour schemes of the interface. The dark `col` colours JUCE's own
// controls, menus and editors; the light record of `pal()` colours everything
// that sits on the light panel pictures and the light pop-ups. Message thread.
#include <juce_graphics/juce_graphics.h>

namespace tv8::gui {

namespace col {
inline const juce::Colour bg{0xFF1C1A17};
inline const juce::Colour raised{0xFF26221D};
inline const juce::Colour raised2{0xFF2E2921};
inline const juce::Colour line{0xFF3D372C};
inline const juce::Colour text{0xFFECE4D6};
inline const juce::Colour dim{0xFF948C7C};
inline const juce::Colour faint{0xFF6B6456};
inline const juce::Colour accent{0xFFE17A3D};
inline const juce::Colour accentText{0xFFF2985F};
inline const juce::Colour accentDim{0xFF8A4A26};
inline const juce::Colour green{0xFF7ECB6F};
inline const juce::Colour red{0xFFE2574C};
inline const juce::Colour yellow{0xFFDFC24C};
inline const juce::Colour off{0xFF4A4438};
inline const juce::Colour knobTrack{0xFF423C33};
inline const juce::Colour screen{0xFF0F0E0C};
inline const juce::Colour blue{0xFF5AA9E6};
inline const juce::Colour violet{0xFFB99CF2};
inline const juce::Colour lightGreen{0xFFA8E59A};
} // namespace col

// Member order is part of the record: index i of the table is member i.
struct LightPalette {
    juce::Colour page, sheet, button, field, ink, inkSoft, rule, accent, accentWash, onAccent,
        action, actionAlt, stone, stoneLine, knobFace, stoneDeep, white, graphite, cream,
        creamDeep, setCaptured, setBuild, banner, dark, onDark, outline, label, amber;
};

// The one light record, filled by makeLight on the first call; never changes after.
const LightPalette& pal();

// Writes the light values into the record `pal()` returns.
void makeLight();

} // namespace tv8::gui
