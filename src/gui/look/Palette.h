#pragma once
// Every colour of the interface. The dark `col` colours JUCE's own controls, menus and
// editors; the light record of `pal()` colours everything that sits on the light panel
// pictures and the light pop-ups. The namespaces inside `col` hold the fixed colours of one
// look or one view each, named for what they paint, so that no other file spells a colour.
// Message thread.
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
inline const juce::Colour onAccent{0xFFFFFFFF};  // text on the accent fills: menu highlight, drag label

// No colour at all: a fill or outline that is left out.
inline const juce::Colour none{0x00000000};
// Black, always taken with an alpha: shadows and the dimmed backdrop behind an overlay.
inline const juce::Colour shade{0xFF000000};

// The dark look's own colours beyond the scheme above.
namespace look {
inline const juce::Colour litText{0xFFFFF5EE};        // a lit dark button's text
inline const juce::Colour tick{0xFFFFFFFF};           // a tick box's tick
inline const juce::Colour creamText{0xFF27231D};      // an unlit cream-toned button's text
inline const juce::Colour litCreamText{0xFFFFFFFF};   // a lit cream-toned button's text
inline const juce::Colour editorBack{0xFF141210};     // text editors
inline const juce::Colour listBack{0xFF171512};       // list boxes
inline const juce::Colour scrollThumb{0xFF7A2A24};
inline const juce::Colour knobTop{0xFF3A342B};        // a drawn knob's body, top of its gradient
inline const juce::Colour knobBottom{0xFF1D1A16};     // and bottom
inline const juce::Colour knobRim{0xFF120F0C};
inline const juce::Colour clearBadge{0xFFD55B25};     // the CLEAR picture button asking to confirm
inline const juce::Colour confirmBadge{0xFFD75A5A};   // any other picture button asking to confirm
inline const juce::Colour presetsText{0xFF4A4A4A};    // the Presets menu opener
inline const juce::Colour glow{0xFFFFFFFF};           // a picture's glow: its shape, by its alpha alone
// The light look's shared accent until the first light look sets it from the light palette.
inline const juce::Colour lightAccentAtStart{0xFFC9461D};
} // namespace look

// The tone buttons' fills and outlines that the scheme above does not give, per tone.
namespace tone {
inline const juce::Colour greenOnFill{0xFF1F4A2A};
inline const juce::Colour redOffFill{0xFF4A1A17};
inline const juce::Colour redOffLine{0xFF7A2A24};
inline const juce::Colour redOnFill{0xFF7A2A24};
inline const juce::Colour blueOnFill{0xFF1F4D6D};
inline const juce::Colour violetOnFill{0xFF4A3A70};
inline const juce::Colour creamOffFill{0xFFE6E0D4};   // the three cream tones, unlit
inline const juce::Colour creamLine{0xFF1A1714};      // their outline, and CreamOrange's when lit
inline const juce::Colour creamOrangeOnFill{0xFFE7874A};
inline const juce::Colour creamRedOnFill{0xFFC8372D};
inline const juce::Colour creamRedOnLine{0xFFFF5A4C};
inline const juce::Colour creamGreenOnFill{0xFF2F9A4A};
inline const juce::Colour creamGreenOnLine{0xFF5FD27A};
} // namespace tone

// The page behind the column and the light panel fill that the Automation panel and the
// keyboard panel share.
namespace page {
inline const juce::Colour background{0xFF3E3E3E};
inline const juce::Colour panelFill{0xFFE8E4DC};
} // namespace page

// The value texts of knobs and of the master knob and the preview octave.
inline const juce::Colour valueInk{0xFF8E8E8E};

// The player row's texts.
namespace player {
inline const juce::Colour titleInk{0xFF6F7274};
inline const juce::Colour soundInk{0xFF7E8182};
inline const juce::Colour padField{0xFFE4E2DD};       // a character pad's XY field
} // namespace player

// The sequencer section's inks and ruler, and the information colour of the sequencer views
// (the ruler's record cell, the velocity strip, the curve editor).
namespace seq {
inline const juce::Colour info{0xFF5BA9F0};
inline const juce::Colour hint{0xFF8B8B8B};           // value labels and the curve editor's hint
inline const juce::Colour tempoInk{0xFF4A4A4A};
inline const juce::Colour selectInk{0xFF4D4D4D};      // the section's combo boxes
inline const juce::Colour lengthInk{0xFF6C6C6C};
inline const juce::Colour rulerBand{0xFFCFCFCF};
inline const juce::Colour rulerStrong{0xFF4D4D4D};    // every fourth step's mark
inline const juce::Colour rulerWeak{0xFF8A8A8A};
inline const juce::Colour rulerTick{0xFFA9A9A9};
inline const juce::Colour markerText{0xFFFFFFFF};    // the step number on the record cell
} // namespace seq

// The ENERGY / GROOVE curve editor.
namespace energy {
inline const juce::Colour back{0xFFFFFFFF};
inline const juce::Colour plotBack{0xFFF1F2F4};
inline const juce::Colour up{0xFF5BA9F0};             // bars above 50
inline const juce::Colour down{0xFF2A4CB5};           // bars below 50
inline const juce::Colour level{0xFFC9CCD2};          // bars at 50 and the 50 line
inline const juce::Colour motif{0xFFB9BCC2};
} // namespace energy

// The sets grid's marks.
namespace sets {
inline const juce::Colour markRandom{0xFFFF9F1C};
inline const juce::Colour markPlayback{0xFF555555};
inline const juce::Colour markPlain{0xFF9A9A9A};
inline const juce::Colour formState{0xFFE6A800};
inline const juce::Colour playingDot{0xFFFF8C00};     // also the drum pattern row's
} // namespace sets

// The piano roll's own colours; the set colours and the playhead come from the light palette.
namespace roll {
inline const juce::Colour back{0xFFD9D9D9};
inline const juce::Colour bandBlack{0xFFCDCDCD};      // the row of a black key
inline const juce::Colour bandWhite{0xFFE2E2E2};
inline const juce::Colour offKey{0xFF8A8F99};         // rows and keys outside the KEY
inline const juce::Colour line{0xFFA9A9A9};
inline const juce::Colour lineSoft{0xFFBDBDBD};
inline const juce::Colour keyBlack{0xFF8D8D8D};
inline const juce::Colour keyWhite{0xFFF7F7F7};
inline const juce::Colour keyText{0xFF7A7A7A};
inline const juce::Colour outside{0xFF6B6F78};        // steps beyond the pattern's length
inline const juce::Colour fresh{0xFFFF9F1C};          // a note the last tool made
inline const juce::Colour thinned{0xFFE6892F};        // a note DENSITY leaves out
inline const juce::Colour ringRed{0xFFE53935};
inline const juce::Colour held{0xFF1F3B8A};
inline const juce::Colour banner{0xFFC97A00};
inline const juce::Colour keyWash{0xFFFFFFFF};        // lightens the rows in the KEY
inline const juce::Colour noteRim{0xFFFFFFFF};        // around a note off the KEY, inside its red ring
inline const juce::Colour ratchetTick{0xFFFFFFFF};
} // namespace roll

// The velocity strip under the roll.
namespace vel {
inline const juce::Colour freshBar{0xFF2F86D8};
inline const juce::Colour back{0xFFE9EAEC};
inline const juce::Colour edge{0xFFBDBDBD};
inline const juce::Colour line{0xFFA9A9A9};
inline const juce::Colour label{0xFF7A7A7A};
inline const juce::Colour hintBox{0xFFFFFFFF};       // the box of the value hint
} // namespace vel

// The drum step grid's colours beyond the light palette.
namespace drums {
inline const juce::Colour velocityBar{0xFFE0902A};    // the velocity bar in a set step
inline const juce::Colour onRule{0xFF6B6B6B};         // a set step's outline
inline const juce::Colour algoInk{0xFF4D4D4D};        // the FM algorithm select
} // namespace drums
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

// The colour of a set: 1 CAPTURED, 2 BUILD, anything else ORIGINAL (the accent).
juce::Colour colourOfSet(int set);

} // namespace tv8::gui
