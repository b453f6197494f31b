// The dark look's sliders and knobs: round thumb sliders, plain linear sliders,
// knobs drawn from a cap picture whose pointer dot alone turns, and drawn knobs.
#include "gui/look/Palette.h"
#include "gui/look/Pictures.h"
#include "gui/look/Styling.h"
#include "gui/look/TavrinLook.h"

namespace tv8::gui {

// Two paths. With the "thumb" flag set, only a thumb picture is drawn and there is no track.
// Otherwise a 3 px track is drawn, with an optional fill and an 11 px dot at sliderPos.
void TavrinLook::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                  float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool vertical = style == juce::Slider::LinearVertical;
    if (props::flag(slider, "thumb")) {
        if (vertical) {
            // A vertical thumb takes its y straight from JUCE's sliderPos and its x from the
            // middle of the slider's own width.
            drawFigmaThumb(g, {float(slider.getWidth()) / 2, sliderPos}, 20.0f);
            return;
        }
        // The slider's own bounds, not the track JUCE passes (inset by the thumb
        // radius): the inset property alone sets how far the thumb travels.
        const juce::Rectangle<float> bounds = slider.getLocalBounds().toFloat();
        const float inset = float(props::number(slider, "thumbInset", 0.0));
        const float up = float(props::number(slider, "thumbUp", 0.0));
        const float p = float(slider.valueToProportionOfLength(slider.getValue()));
        // The thumb's x spans the bounds less the inset on each side. For example, with width 105,
        // inset 10 and proportion 0.5, x = 10 + 0.5 * 85 = 52.5. The thumb sits at mid-height,
        // raised by thumbUp. The proportion comes from valueToProportionOfLength, so any skew set
        // on the slider is applied.
        drawFigmaThumb(g, {bounds.getX() + inset + p * (bounds.getWidth() - 2 * inset), bounds.getY() + bounds.getHeight() / 2 - up},
                       13.5f);
        return;
    }

    const float fx = float(x), fy = float(y), w = float(width), h = float(height);
    // The 1.5 offset is half the 3 px thickness, so the track is centred on the middle line.
    const juce::Rectangle<float> track = vertical ? juce::Rectangle<float>(fx + w / 2 - 1.5f, fy, 3.0f, h)
                                                  : juce::Rectangle<float>(fx, fy + h / 2 - 1.5f, w, 3.0f);
    g.setColour(col::knobTrack);
    g.fillRoundedRectangle(track, 1.5f);
    const juce::Colour c = slider.findColour(juce::Slider::thumbColourId);
    const juce::Point<float> thumb = vertical ? juce::Point<float>(fx + w / 2, sliderPos) : juce::Point<float>(sliderPos, fy + h / 2);
    // The fill reaches from the thumb down to the track's bottom (vertical), or from the left edge
    // to the thumb (horizontal). For example, fx 10 and thumb.x 60 give a rectangle at 10 that is
    // 50 wide. The max with 0 keeps the size from going negative when the thumb lies outside.
    if (props::boolean(slider, "fill")) {
        g.setColour(c.withAlpha(0.6f));
        if (vertical)
            g.fillRect(track.getX(), thumb.y, 3.0f, std::max(track.getY() + h - thumb.y, 0.0f));
        else
            g.fillRect(std::min(thumb.x, fx), track.getY(), std::max(thumb.x - fx, 0.0f), 3.0f);
    }
    // A disabled slider dims only the dot; the fill above keeps the thumb colour.
    g.setColour(slider.isEnabled() ? c : col::faint);
    g.fillEllipse(thumb.x - 5.5f, thumb.y - 5.5f, 11.0f, 11.0f);
}

// Draws nothing if the picture is not valid. Otherwise sliderPos 0..1 maps to a 270-degree sweep
// with 0.5 upright: 0 gives -0.75π, 1 gives +0.75π (about 2.356 rad).
void drawCapKnob(juce::Graphics& g, const juce::Image& pic, juce::Point<float> centre, float sliderPos, bool enabled)
{
    if (!pic.isValid())
        return;
    const float angle = (sliderPos - 0.5f) * 1.5f * 3.1415927f;
    const juce::Rectangle<float> b = discBounds(pic);
    const float opacity = enabled ? 1.0f : 0.5f;
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.setOpacity(opacity);
    // Halves the picture and shifts it so the disc's centre lands on centre. For example, a disc
    // centred at (80, 80) in the picture, drawn at (40, 50), scales to (40, 40) and then moves by
    // (0, 10).
    const juce::AffineTransform t =
        juce::AffineTransform::scale(0.5f).translated(centre.x - 0.5f * b.getCentreX(), centre.y - 0.5f * b.getCentreY());
    // Rotates about the knob's centre, applied after t, so the picture is already in place when it
    // turns.
    const juce::AffineTransform turn = juce::AffineTransform::rotation(angle, centre.x, centre.y);
    const CapImage& ci = capImageOf(pic);
    if (ci.found) {
        // The shading stays still; only the pointer dot travels round the centre.
        g.drawImageTransformed(ci.image, t);
        // The dot's position and radius are in picture pixels. The dot goes through the same
        // halving and then the turn; its radius is halved to match.
        const juce::Point<float> dot = ci.dot.transformedBy(t.followedBy(turn));
        const float r = ci.radius / 2;
        g.setColour(ci.colour.withAlpha(opacity));
        g.fillEllipse(dot.x - r, dot.y - r, 2 * r, 2 * r);
    } else {
        // Without a found cap image, the whole picture turns instead.
        g.drawImageTransformed(pic, t.followedBy(turn));
    }
    // Restores full opacity so later drawing in the same Graphics is not faded.
    g.setOpacity(1.0f);
}

void TavrinLook::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                  float, juce::Slider& slider)
{
    // A "cap" property switches to the picture knob. Its centre comes from capX and capY (default
    // 0) in slider coordinates, and the box JUCE passes is ignored.
    if (const auto cap = props::integer(slider, "cap")) {
        const juce::Point<float> centre(float(props::number(slider, "capX", 0.0)), float(props::number(slider, "capY", 0.0)));
        drawCapKnob(g, capPicture(static_cast<Cap>(*cap)), centre, sliderPos, slider.isEnabled());
        return;
    }

    // The disc fills the smaller side less 2 px, centred in the box. For example, 60 x 50 gives d
    // 48 and radius 24.
    const float d = float(std::min(width, height)) - 2.0f, radius = d / 2;
    const juce::Point<float> topLeft(float(x) + float(width) / 2 - radius, float(y) + float(height) / 2 - radius);
    const juce::Point<float> c = topLeft + juce::Point<float>(radius, radius);
    // The ring is 14% of the diameter but never under 2.5 px; d 48 gives 6.72.
    const float tw = std::max(0.14f * d, 2.5f);
    const bool bipolar = props::boolean(slider, "bipolar");
    const juce::PathStrokeType stroke(tw, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    juce::Path track;
    // The track runs ±2.3561945 rad (±135° from the top). Its radius is pulled in by half the
    // stroke so the stroke stays inside the disc.
    track.addCentredArc(c.x, c.y, radius - tw / 2, radius - tw / 2, 0.0f, -2.3561945f, 2.3561945f, true);
    g.setColour(col::knobTrack);
    g.strokePath(track, stroke);

    // Maps sliderPos to the same sweep, 4.712389 being the full 270 degrees: 0 gives -2.356, 0.5
    // gives 0, 1 gives 2.356.
    const float a = sliderPos * 4.712389f - 2.3561945f;
    // A bipolar knob fills from the top to the value on either side; otherwise it fills from the
    // sweep's start. min and max keep the arc's start below its end.
    const float ref = bipolar ? 0.0f : -2.3561945f;
    juce::Path value;
    value.addCentredArc(c.x, c.y, radius - tw / 2, radius - tw / 2, 0.0f, std::min(a, ref), std::max(a, ref), true);
    g.setColour(slider.isEnabled() ? col::accent : col::faint);
    g.strokePath(value, stroke);

    // The body sits inside the ring with a 1.5 px gap. For example, d 48 and tw 6.72 give an inset
    // of 8.22 and a body of 31.56. The max keeps a tiny knob from going negative.
    const float inset = tw + 1.5f;
    const float bd = std::max(d - 2 * inset, 0.0f);
    const juce::Rectangle<float> body(topLeft.x + inset, topLeft.y + inset, bd, bd);
    // The gradient is vertical, top colour to bottom colour; both x values are 0.
    g.setGradientFill(juce::ColourGradient(col::look::knobTop, 0.0f, body.getY(), col::look::knobBottom, 0.0f,
                                           body.getBottom(), false));
    g.fillEllipse(body);
    g.setColour(col::look::knobRim);
    g.drawEllipse(body, 1.0f);

    juce::Path pointer;
    // The pointer is built pointing straight up from the origin: 2 px wide, starting 2 px inside
    // the body's top edge, 32% of the body long. Rotating by a and moving it to the body's centre
    // makes it point up at sliderPos 0.5.
    pointer.addRoundedRectangle(-1.0f, 2.0f - bd / 2, 2.0f, 0.32f * bd, 1.0f);
    pointer.applyTransform(juce::AffineTransform::rotation(a).translated(body.getCentreX(), body.getCentreY()));
    g.setColour(col::accentText);
    g.fillPath(pointer);
}

} // namespace tv8::gui
