#pragma once
// The vocabulary that marks what a control is. Views never subclass a button or
// slider to change its look: they write named properties into the component
// (getProperties()) through these helpers, and the looks draw from them. None of
// the helpers repaints. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/look/Pictures.h"

namespace tv8::gui {

enum class Role : int { Plain = 0, Soft = 1, Led = 2, Segment = 3, Primary = 4, Outline = 5 };

enum class Tone : int {
    Neutral = 0, Accent = 1, Green = 2, Red = 3, Blue = 4, CreamOrange = 5, Violet = 6, CreamRed = 7, CreamGreen = 8
};

enum class Transport : int { Play = 1, Next = 2, Back = 3, Rec = 4 };

void setRole(juce::Button& b, Role role, double fontSize);
void setRadius(juce::Button& b, double radius);
void setStroke(juce::Button& b, double stroke);
void setDarkWhenOn(juce::Button& b);
// set is clamped to 0..2 (ORIGINAL, CAPTURED, BUILD).
void setSetPill(juce::Button& b, int set, bool solid, double fontSize, double radius);
void setTransport(juce::Button& b, Transport t);
// A false line leaves an earlier "bannerLine" in place.
void setBanner(juce::Button& b, const juce::String& text, bool line);
void setMenuOpener(juce::Button& b);
void setHitArea(juce::Button& b);
void setBakedCombo(juce::ComboBox& box, bool arrow, bool fill, bool plain, float size, bool group);
void setKnobCap(juce::Slider& s, Cap cap, juce::Point<float> centre);
void setThumbSlider(juce::Slider& s, float inset, float up);
void setTone(juce::Button& b, Tone tone);
// A text button loses its text (the picture carries the label), except Osc,
// whose text the look draws over the picture.
void setPicture(juce::Button& b, Pic pic);

// Places a component whose artwork occupies r in panel-picture pixels (twice the
// screen size) on a parent whose top-left lies at origin in the panel's screen
// units: whole-pixel bounds, the remaining fraction in "picDx" / "picDy".
void placeOnPanel(juce::Component& c, juce::Rectangle<float> r, juce::Point<float> origin);
// placeOnPanel with the size of the button's OFF picture (0 x 0 without one).
void placePicture(juce::Button& b, juce::Point<float> at, juce::Point<float> origin);

// The round slider thumb: a soft shadow, then the thumb picture with its visible
// disc of diameter d centred on c (a drawn disc when the picture is missing).
void drawFigmaThumb(juce::Graphics& g, juce::Point<float> c, float d);
// drawFigmaThumb with a given picture, so the fallback can be exercised.
void drawFigmaThumbWith(juce::Graphics& g, juce::Point<float> c, float d, const juce::Image& picture);

// The background of a plain text button in its tone (the looks draw its text).
void drawToneButton(juce::Graphics& g, juce::Button& b, bool highlighted, bool down);

// Reading the properties back. A value of the wrong type, or a number that is not
// finite, counts as absent, so the reader's default applies.
namespace props {
std::optional<double> number(const juce::Component& c, const juce::Identifier& key);
double number(const juce::Component& c, const juce::Identifier& key, double fallback);
std::optional<int> integer(const juce::Component& c, const juce::Identifier& key);
bool flag(const juce::Component& c, const juce::Identifier& key);   // present at all
bool boolean(const juce::Component& c, const juce::Identifier& key); // true / non-zero
std::optional<juce::String> text(const juce::Component& c, const juce::Identifier& key);
} // namespace props

} // namespace tv8::gui
