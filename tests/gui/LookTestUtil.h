#pragma once
// Shared pieces of the look tests: a rig that installs the dark look as JUCE's
// default (which is what routes fonts to the Nunito faces), drawing a control's
// background and text into an image, and colour comparison with a tolerance for
// JUCE's 8-bit blending.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/Display.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLight.h"
#include "gui/look/TavrinLook.h"

namespace tv8test {

struct LookRig {
    tv8::gui::TavrinLook look;
    LookRig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        juce::Typeface::clearTypefaceCache();
    }
    ~LookRig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};

inline juce::Image blankImage(int w, int h, juce::Colour bg = juce::Colours::transparentBlack)
{
    juce::Image img(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    if (!bg.isTransparent())
        img.clear(img.getBounds(), bg);
    return img;
}

// Background then text, as a button's paint does.
inline juce::Image drawButton(juce::LookAndFeel& look, juce::Button& b, bool highlighted, bool down,
                              juce::Colour bg = juce::Colours::transparentBlack)
{
    juce::Image img = blankImage(b.getWidth(), b.getHeight(), bg);
    juce::Graphics g(img);
    look.drawButtonBackground(g, b, juce::Colour(), highlighted, down);
    if (auto* tb = dynamic_cast<juce::TextButton*>(&b))
        look.drawButtonText(g, *tb, highlighted, down);
    return img;
}

inline ::testing::AssertionResult colourNear(juce::Colour got, juce::Colour want, int tol = 2)
{
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(got.getAlpha(), want.getAlpha()) <= tol && d(got.getRed(), want.getRed()) <= tol
        && d(got.getGreen(), want.getGreen()) <= tol && d(got.getBlue(), want.getBlue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.toDisplayString(true) << ", want "
                                         << want.toDisplayString(true);
}

inline bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

inline bool isBlank(const juce::Image& img)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

// Whether any pixel is within tol of the colour: finds a text's colour in its glyph cores.
inline bool hasColour(const juce::Image& img, juce::Colour c, int tol = 3)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (colourNear(img.getPixelAt(x, y), c, tol))
                return true;
    return false;
}

} // namespace tv8test
