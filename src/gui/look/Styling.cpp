// The styling helpers that write the properties, the property readers, the two
// placement helpers, and the thumb and tone-button drawing shared by the looks.
#include "gui/look/Styling.h"

#include <cmath>

#include "gui/look/Palette.h"

namespace tv8::gui {

// ------ Readers

namespace props {

std::optional<double> number(const juce::Component& c, const juce::Identifier& key)
{
    const juce::var* v = c.getProperties().getVarPointer(key);
    // An absent key gives a null pointer; a bool or a string counts as absent too, leaving only
    // the three numeric kinds.
    if (v == nullptr || !(v->isDouble() || v->isInt() || v->isInt64()))
        return std::nullopt;
    const double d = static_cast<double>(*v);
    // NaN and infinities are turned away as well, so the fallback applies.
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

double number(const juce::Component& c, const juce::Identifier& key, double fallback)
{
    return number(c, key).value_or(fallback);
}

std::optional<int> integer(const juce::Component& c, const juce::Identifier& key)
{
    const juce::var* v = c.getProperties().getVarPointer(key);
    // A whole number stored as a double, such as 3.0, reads as no value here.
    if (v == nullptr || !(v->isInt() || v->isInt64()))
        return std::nullopt;
    const juce::int64 i = static_cast<juce::int64>(*v);
    // An int64 beyond int's range is absent rather than wrapped.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(i);
}

bool flag(const juce::Component& c, const juce::Identifier& key)
{
    // Presence only: a key holding false or 0 still reads true; boolean reads the value itself.
    return c.getProperties().contains(key);
}

bool boolean(const juce::Component& c, const juce::Identifier& key)
{
    const juce::var* v = c.getProperties().getVarPointer(key);
    // Bools and integers count, with any non-zero integer true; strings, doubles and absent keys
    // give false.
    if (v == nullptr || !(v->isBool() || v->isInt() || v->isInt64()))
        return false;
    return static_cast<bool>(*v);
}

std::optional<juce::String> text(const juce::Component& c, const juce::Identifier& key)
{
    const juce::var* v = c.getProperties().getVarPointer(key);
    if (v == nullptr || !v->isString())
        return std::nullopt;
    return v->toString();
}

} // namespace props

// ------ Writers

void setRole(juce::Button& b, Role role, double fontSize)
{
    b.getProperties().set("role", static_cast<int>(role));
    b.getProperties().set("font", fontSize);
}

void setRadius(juce::Button& b, double radius)
{
    b.getProperties().set("radius", radius);
}

void setStroke(juce::Button& b, double stroke)
{
    b.getProperties().set("stroke", stroke);
}

void setDarkWhenOn(juce::Button& b)
{
    b.getProperties().set("darkOn", true);
}

void setSetPill(juce::Button& b, int set, bool solid, double fontSize, double radius)
{
    auto& p = b.getProperties();
    // Out-of-range sets are clamped, not rejected: 5 stores 2 and -1 stores 0.
    p.set("set", juce::jlimit(0, 2, set));
    p.set("solid", solid);
    p.set("font", fontSize);
    p.set("radius", radius);
}

void setTransport(juce::Button& b, Transport t)
{
    b.getProperties().set("transport", static_cast<int>(t));
}

void setBanner(juce::Button& b, const juce::String& text, bool line)
{
    b.getProperties().set("banner", text);
    if (line)
        b.getProperties().set("bannerLine", true);
}

void setMenuOpener(juce::Button& b)
{
    b.getProperties().set("menu", true);
}

void setHitArea(juce::Button& b)
{
    b.getProperties().set("hit", true);
}

void setBakedCombo(juce::ComboBox& box, bool arrow, bool fill, bool plain, float size, bool group)
{
    auto& p = box.getProperties();
    p.set("baked", true);
    // Options are written only when on, so a later call with one off leaves the earlier key, which
    // flag still sees; the size is written every time.
    if (group)
        p.set("bakedGroup", true);
    p.set("bakedSize", static_cast<double>(size));
    if (arrow)
        p.set("bakedArrow", true);
    if (fill)
        p.set("bakedFill", true);
    if (plain)
        p.set("bakedPlain", true);
}

void setKnobCap(juce::Slider& s, Cap cap, juce::Point<float> centre)
{
    auto& p = s.getProperties();
    p.set("cap", static_cast<int>(cap));
    p.set("capX", static_cast<double>(centre.x));
    p.set("capY", static_cast<double>(centre.y));
}

void setThumbSlider(juce::Slider& s, float inset, float up)
{
    auto& p = s.getProperties();
    p.set("thumb", true);
    p.set("thumbInset", static_cast<double>(inset));
    p.set("thumbUp", static_cast<double>(up));
}

void setTone(juce::Button& b, Tone tone)
{
    b.getProperties().set("tone", static_cast<int>(tone));
}

void setPicture(juce::Button& b, Pic pic)
{
    b.getProperties().set("pic", static_cast<int>(pic));
    // Only a TextButton loses its text; other button kinds, and Osc, keep theirs.
    if (pic != Pic::Osc)
        if (auto* tb = dynamic_cast<juce::TextButton*>(&b))
            tb->setButtonText({});
}

// ------ Placement

void placeOnPanel(juce::Component& c, juce::Rectangle<float> r, juce::Point<float> origin)
{
    // Halving turns picture pixels into screen units, and subtracting origin moves them into the
    // parent's space. For example, r.x 301 at origin 20 gives 150.5 - 20 = 130.5, so left is 130
    // and picDx is 0.5.
    const double x = static_cast<double>(r.getX()) * 0.5 - static_cast<double>(origin.x);
    const double y = static_cast<double>(r.getY()) * 0.5 - static_cast<double>(origin.y);
    const double left = std::floor(x), top = std::floor(y);
    const double dx = x - left, dy = y - top;
    c.getProperties().set("picDx", dx);
    c.getProperties().set("picDy", dy);
    // The width grows by the fraction before rounding up, so the art still fits: width 114 gives
    // 57 + 0.5 = 57.5, rounded up to 58.
    const double w = std::ceil(static_cast<double>(r.getWidth()) * 0.5 + dx);
    const double h = std::ceil(static_cast<double>(r.getHeight()) * 0.5 + dy);
    c.setBounds(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
}

void placePicture(juce::Button& b, juce::Point<float> at, juce::Point<float> origin)
{
    // A missing or non-integer "pic" falls to 0, the empty slot.
    const int pic = props::integer(b, "pic").value_or(0);
    const juce::Image& img = pictures(static_cast<Pic>(pic)).off;
    placeOnPanel(b, {at.x, at.y, static_cast<float>(img.getWidth()), static_cast<float>(img.getHeight())}, origin);
}

// ------ Shared drawing

void drawFigmaThumbWith(juce::Graphics& g, juce::Point<float> c, float d, const juce::Image& picture)
{
    // The shadow comes first: black at 16% alpha, one pixel wider than d, dropped 1.4 pixels.
    g.setColour(col::shade.withAlpha(0.16f));
    const float sd = std::max(d + 1.0f, 0.0f);
    g.fillEllipse(c.x - d / 2 - 0.5f, c.y - d / 2 - 0.5f + 1.4f, sd, sd);

    if (picture.isValid()) {
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        const juce::Rectangle<float> b = discBounds(picture);
        // Scales so that the visible disc, not the picture with its margins, spans d, and moves
        // the disc's centre onto c. Disc width 40 and d 20 give s 0.5, so a disc centre at 30 maps
        // to 15 before the shift by c.x - 15.
        const float s = d / b.getWidth();
        g.setOpacity(1.0f);
        g.drawImageTransformed(picture, juce::AffineTransform::scale(s).translated(c.x - (b.getX() + b.getWidth() / 2) * s,
                                                                                  c.y - (b.getY() + b.getHeight() / 2) * s));
        return;
    }
    // Without a picture: an accent disc of diameter d, then a knob-face disc of 0.46 d inset 0.27
    // d on each side, leaving a concentric accent ring.
    g.setColour(pal().accent);
    g.fillEllipse(c.x - d / 2, c.y - d / 2, d, d);
    const float inner = std::max(d - 0.54f * d, 0.0f);
    g.setColour(pal().knobFace);
    g.fillEllipse(c.x - d / 2 + 0.27f * d, c.y - d / 2 + 0.27f * d, inner, inner);
}

void drawFigmaThumb(juce::Graphics& g, juce::Point<float> c, float d)
{
    drawFigmaThumbWith(g, c, d, sliderThumbPicture());
}

namespace {

struct ToneColours {
    juce::Colour fillOff, outlineOff, fillOn, outlineOn;
};

ToneColours toneColours(int tone)
{
    using namespace col::tone;
    // Entries are off fill, off outline, on fill, on outline. The dark tones share the raised off
    // state, and the cream tones share a light one with a dark outline.
    switch (tone) {
    case 2: return {col::raised2, col::line, greenOnFill, col::green};
    case 3: return {redOffFill, redOffLine, redOnFill, col::red};
    case 4: return {col::raised2, col::line, blueOnFill, col::blue};
    case 5: return {creamOffFill, creamLine, creamOrangeOnFill, creamLine};
    case 6: return {col::raised2, col::line, violetOnFill, col::violet};
    case 7: return {creamOffFill, creamLine, creamRedOnFill, creamRedOnLine};
    case 8: return {creamOffFill, creamLine, creamGreenOnFill, creamGreenOnLine};
    default: return {col::raised2, col::line, col::accentDim, col::accent}; // Neutral, Accent, unknown
    }
}

} // namespace

void drawToneButton(juce::Graphics& g, juce::Button& b, bool highlighted, bool down)
{
    // A missing or non-integer "tone" reads as 0 and takes the default colours.
    const ToneColours tc = toneColours(props::integer(b, "tone").value_or(0));
    const bool on = b.getToggleState();
    juce::Colour fill(on ? tc.fillOn : tc.fillOff);
    const juce::Colour outline(on ? tc.outlineOn : tc.outlineOff);
    // Disabled halves the fill's alpha and skips the hover brightening; pressing darkens
    // afterwards, on top of either. The outline keeps full strength in every state.
    if (!b.isEnabled())
        fill = fill.withMultipliedAlpha(0.5f);
    else if (highlighted)
        fill = fill.brighter(0.12f);
    if (down)
        fill = fill.darker(0.2f);

    // Inset by half a pixel so the 1-pixel stroke falls on pixel centres; clamped at zero so a
    // zero-size button gives an empty rectangle.
    const juce::Rectangle<float> r(0.5f, 0.5f, std::max(float(b.getWidth()) - 1.0f, 0.0f),
                                   std::max(float(b.getHeight()) - 1.0f, 0.0f));
    g.setColour(fill);
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(outline);
    g.drawRoundedRectangle(r, 4.0f, 1.0f);
}

} // namespace tv8::gui
