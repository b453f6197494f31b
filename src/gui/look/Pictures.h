#pragma once
// The embedded button pictures and knob caps, decoded once on first use, and the
// two measurements the looks take of knob pictures: the visible disc, and the
// pointer dot lifted off the cap so that only the dot turns. Results are cached
// per pixel store for the program's life. Message thread, apart from decodeAhead.
#include <juce_graphics/juce_graphics.h>

#include "gui/look/PictureTable.h"

namespace tv8::gui {

enum class Pic : int {
#define TV8_PIC_PAIR_ENUM(v, name, off, on, w, h, word) name = v,
#define TV8_PIC_ONE_ENUM(v, name, file, w, h, word) name = v,
    TV8_PICTURES(TV8_PIC_PAIR_ENUM, TV8_PIC_ONE_ENUM)
#undef TV8_PIC_PAIR_ENUM
#undef TV8_PIC_ONE_ENUM
};

enum class Cap : int {
#define TV8_CAP_ENUM(v, name, file, w, h) name = v,
    TV8_CAPS(TV8_CAP_ENUM)
#undef TV8_CAP_ENUM
};

// OFF and ON picture of a button; `on` is invalid where the button has none.
struct PicImages {
    juce::Image off, on;
};

// A knob cap with its pointer dot painted out, and where the dot was.
struct CapImage {
    juce::Image image;
    juce::Point<float> dot;
    float radius = 0.0f;
    juce::Colour colour;
    bool found = false;
};

// All 28 pairs are decoded on the first call; a value outside 1..28 gives the empty pair.
const PicImages& pictures(Pic p);

// All six caps are decoded on the first call; a value outside 1..6 gives an invalid image.
const juce::Image& capPicture(Cap c);

// The slider thumb picture, decoded on the first call.
const juce::Image& sliderThumbPicture();

// Bounding box of the pixels with alpha 161 or more; the whole picture when none
// has; {0, 0, 0, 0} for an invalid picture.
juce::Rectangle<float> discBounds(const juce::Image& img);

// The cap with its dark pointer dot measured and painted out; an invalid picture
// gives an entry with nothing found and an invalid image.
const CapImage& capImageOf(const juce::Image& img);

// The white silhouette of a button picture (white with the picture's own alpha),
// made from the picture first asked for under that Pic and kept per Pic.
const juce::Image& glowOf(Pic p, const juce::Image& shown);

// Any thread: decodes the button pictures, the knob caps and the slider thumb now. Start-up
// calls it on a thread of its own while the devices open and the model loads, so that the
// first paint finds them decoded; a message-thread call that comes first waits for it.
void decodeAhead();

// Decodes an embedded picture, counted by decodeCount.
juce::Image decodePicture(const void* data, int size);

// Seams for tests and benchmarks: decodes and full pixel scans done so far.
int decodeCount();
int pixelScanCount();

} // namespace tv8::gui
