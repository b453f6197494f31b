// The dark look's button kinds: picture, role, set pill, transport, banner and
// menu opener, each drawing its own text; everything else is a tone button.
#include <cmath>

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/look/TavrinLook.h"

namespace tv8::gui {

namespace {

// These are shorthands for the two justifications the painters here use.
constexpr auto kCentred = juce::Justification::centred;
constexpr auto kLeft = juce::Justification::centredLeft;

juce::Rectangle<float> insetBounds(const juce::Button& b, float inset)
{
    // Returns a rectangle inset equally on every side, with sizes clamped at zero. Painters pass
    // about half their stroke width so outlines stay inside: a 100×24 button at 0.75 gives (0.75,
    // 0.75, 98.5, 22.5).
    return {inset, inset, std::max(float(b.getWidth()) - 2 * inset, 0.0f), std::max(float(b.getHeight()) - 2 * inset, 0.0f)};
}

juce::Rectangle<float> textArea(const juce::Button& b)
{
    // Full height with 3 px side margins, for centred labels.
    return {3.0f, 0.0f, float(std::max(b.getWidth() - 6, 0)), float(std::max(b.getHeight(), 0))};
}

// The embedded face has no "◀" or "▶": a text that is one of them alone is drawn as a
// triangle of the font's size, centred in the area, in the current colour.
bool drawArrowText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    // Only a one-character text that is exactly one of the two arrow characters is replaced.
    // Anything else returns false so the caller draws it as text.
    if (text.length() != 1 || (text[0] != 0x25C0 && text[0] != 0x25B6))
        return false;
    // The triangle's height is 70% of the font height and its width 87% of that: an 11 px font
    // gives 7.7 by about 6.7.
    const float h = font.getHeight() * 0.7f, w = h * 0.87f;
    const auto c = area.getCentre();
    juce::Path tri;
    // One character gets its apex on the right, the other on the left.
    if (text[0] == 0x25B6)
        tri.addTriangle(c.x - w / 2, c.y - h / 2, c.x - w / 2, c.y + h / 2, c.x + w / 2, c.y);
    else
        tri.addTriangle(c.x + w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2, c.x - w / 2, c.y);
    g.fillPath(tri);
    return true;
}

// ------ Role buttons

struct RoleStyle {
    // Set only by roles that paint a vertical gradient; when present it replaces the flat fill.
    std::optional<juce::ColourGradient> gradient;
    // drawRoleButton paints the flat fill only when its alpha is non-zero.
    juce::Colour fill = col::none;
    juce::Colour outline = pal().outline;
    juce::Colour text = pal().label;
    // When set, the button draws a status dot before its text instead of plain centred text.
    bool led = false;
};

RoleStyle roleStyle(const juce::Button& b, int role, bool on, bool highlighted, bool down, juce::Rectangle<float> r)
{
    // Starts from RoleStyle's defaults and changes only what a role needs. Role 0 and unknown
    // roles keep them all.
    RoleStyle s;
    const auto& p = pal();
    auto vertical = [&](juce::Colour top, juce::Colour bottom) {
        // The gradient runs top to bottom over exactly r's span, matching the rectangle that gets
        // filled.
        return juce::ColourGradient(top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false);
    };
    switch (role) {
    case 0: break;
    case 1:
        // While pressed, the gradient runs from the rule colour to the button colour. At rest it
        // runs from a brightened button colour down to a rule-button mix.
        s.gradient = down ? vertical(p.rule, p.button)
                          : vertical(p.button.brighter(0.1f), p.rule.interpolatedWith(p.button, 0.35f));
        break;
    case 2:
        s.led = true;
        // With "darkOn", an on button fills and outlines in the dark colour with matching text.
        // Otherwise the outline stays accent and on shows the accent wash. Hover while off gives a
        // 7% accent tint in both cases.
        if (props::flag(b, "darkOn")) {
            if (on) {
                s.fill = s.outline = p.dark;
                s.text = p.onDark;
            } else if (highlighted) {
                s.fill = p.accent.withAlpha(0.07f);
            }
        } else {
            s.outline = p.accent;
            if (on)
                s.fill = p.accentWash;
            else if (highlighted)
                s.fill = p.accent.withAlpha(0.07f);
        }
        break;
    case 3:
        if (on) {
            s.fill = s.outline = p.dark;
            s.text = p.onDark;
        } else {
            s.fill = highlighted ? p.accent.withAlpha(0.07f) : p.field.withAlpha(0.55f);
        }
        break;
    case 4: {
        // Pressing darkens the accent by 15%. The gradient runs from 12% brighter at the top down
        // to that base.
        const juce::Colour base = down ? p.accent.darker(0.15f) : p.accent;
        s.gradient = vertical(base.brighter(0.12f), base);
        s.outline = p.accent.darker(0.12f);
        s.text = p.onAccent;
        break;
    }
    case 5:
        s.outline = p.action;
        // Pressed or on fills with the action colour and switches to on-accent text. Otherwise the
        // text takes the action colour over a faint fill that strengthens on hover.
        if (down || on) {
            s.fill = p.action;
            s.text = p.onAccent;
        } else {
            s.fill = highlighted ? p.action.withAlpha(0.1f) : p.field.withAlpha(0.5f);
            s.text = p.action;
        }
        break;
    default: break; // an unknown role keeps the start colours
    }
    return s;
}

void drawRoleButton(juce::Graphics& g, juce::Button& b, bool highlighted, bool down)
{
    const int role = props::integer(b, "role").value_or(0);
    // Disabled buttons draw fill, outline and text at 45% alpha.
    const float alpha = b.isEnabled() ? 1.0f : 0.45f;
    const juce::Rectangle<float> r = insetBounds(b, 0.75f);
    const bool roundRole = role == 1 || role == 2 || role == 5;
    // "radius" overrides the default. By default roles 1, 2 and 5 are full pills (a 24 px button
    // gives 11.25), and other roles cap at 6 px.
    const float radius = float(props::number(b, "radius", roundRole ? r.getHeight() / 2 : std::min(r.getHeight() / 2, 6.0f)));
    const RoleStyle s = roleStyle(b, role, b.getToggleState(), highlighted, down, r);

    // A gradient has no single colour to multiply, so the disabled alpha is applied as context
    // opacity instead.
    if (s.gradient) {
        g.setGradientFill(*s.gradient);
        g.setOpacity(alpha);
        g.fillRoundedRectangle(r, radius);
    } else if (s.fill.getAlpha() != 0) {
        g.setColour(s.fill.withMultipliedAlpha(alpha));
        g.fillRoundedRectangle(r, radius);
    }
    g.setColour(s.outline.withMultipliedAlpha(alpha));
    // "stroke" defaults to 1.3 px.
    g.drawRoundedRectangle(r, radius, float(props::number(b, "stroke", 1.3)));

    const juce::Font font = labelFont(float(props::number(b, "font", 11.0)), true);
    g.setFont(font);
    const juce::String text = b.getButtonText();
    // Roles without a dot draw centred text, or a drawn triangle for a lone arrow character.
    if (!s.led) {
        g.setColour(s.text.withMultipliedAlpha(alpha));
        if (!drawArrowText(g, text, textArea(b), font))
            g.drawText(text, textArea(b), kCentred, true);
        return;
    }
    const float tw = font.getStringWidthFloat(text);
    // The 6.5 px dot and a 4.5 px gap come before the text, centred as one group of width tw + 11.
    // A 100 px rectangle at x 0.75 with 40 px text puts the dot at x 25.25.
    const float ledX = r.getX() + (r.getWidth() - (tw + 11.0f)) / 2, ledY = r.getY() + r.getHeight() / 2 - 3.25f;
    if (b.getToggleState()) {
        g.setColour(pal().accent.withMultipliedAlpha(alpha));
        g.fillEllipse(ledX, ledY, 6.5f, 6.5f);
    } else {
        g.setColour(pal().inkSoft.withMultipliedAlpha(alpha));
        // The off ring is inset 0.75 with a 1.3 px stroke, so its outer edge comes close to the on
        // dot's 6.5 px size.
        g.drawEllipse(ledX + 0.75f, ledY + 0.75f, 5.0f, 5.0f, 1.3f);
    }
    g.setColour(s.text.withMultipliedAlpha(alpha));
    g.drawText(text, juce::Rectangle<float>(ledX + 11.0f, r.getY(), tw + 4.0f, r.getHeight()), kLeft, true);
}

// ------ Set pills, transport, banner, menu opener

void drawSetPill(juce::Graphics& g, juce::Button& b, bool highlighted, bool down)
{
    const int set = props::integer(b, "set").value_or(0);
    const auto& p = pal();
    const juce::Colour c = colourOfSet(set);
    // The pill is filled when "solid" is set, while pressed, or when toggled on. Filled pills
    // switch their text to the on-accent colour.
    const bool filled = props::boolean(b, "solid") || down || b.getToggleState();
    const float alpha = b.isEnabled() ? 1.0f : 0.45f;
    const juce::Rectangle<float> r = insetBounds(b, 0.75f);
    const float radius = float(props::number(b, "radius", r.getHeight() / 2));
    juce::Colour text = c;
    if (filled) {
        g.setColour(c.withMultipliedAlpha(alpha));
        g.fillRoundedRectangle(r, radius);
        text = p.onAccent;
    } else {
        // Unfilled pills tint at 12% on hover, and only when enabled.
        if (highlighted && b.isEnabled()) {
            g.setColour(c.withAlpha(0.12f));
            g.fillRoundedRectangle(r, radius);
        }
        g.setColour(c.withMultipliedAlpha(alpha));
        g.drawRoundedRectangle(r, radius, 1.5f);
    }
    g.setColour(text.withMultipliedAlpha(alpha));
    g.setFont(labelFont(float(props::number(b, "font", 11.0)), true));
    g.drawText(b.getButtonText(), textArea(b), kCentred, true);
}

void drawTransport(juce::Graphics& g, juce::Button& b, bool highlighted)
{
    int kind = props::integer(b, "transport").value_or(3);
    // A missing or out-of-range kind falls back to 3.
    if (kind < 1 || kind > 4)
        kind = 3; // drawn as Back
    const auto& p = pal();
    // The button is active while toggled or held down. Kinds 1, 2 and 4 change their fill when
    // active; kind 3 keeps the field colour.
    const bool active = b.getToggleState() || b.isDown();
    const float alpha = b.isEnabled() ? 1.0f : 0.45f;
    juce::Colour fill = p.field, label = p.label;
    if (active && kind == 1) {
        fill = p.accent;
        label = p.onAccent;
    } else if (active && kind == 2) {
        fill = p.dark;
        label = p.onDark;
    } else if (active && kind == 4) {
        fill = p.action;
    }
    // The hover tint applies only to inactive, enabled buttons, laid over whichever fill was
    // chosen.
    if (highlighted && !active && b.isEnabled())
        fill = fill.overlaidWith(p.accent.withAlpha(0.08f));

    const juce::Rectangle<float> r = insetBounds(b, 0.5f);
    g.setColour(fill.withMultipliedAlpha(alpha));
    // The shape depends on the kind: 2 is a 6 px rounded rectangle, 4 a circle with a centred
    // accent dot 36% of the width when inactive, and the others a pill.
    if (kind == 2) {
        g.fillRoundedRectangle(r, 6.0f);
    } else if (kind == 4) {
        g.fillEllipse(r);
        if (!active) {
            const float d = 0.36f * r.getWidth();
            g.setColour(p.accent.withMultipliedAlpha(alpha));
            g.fillEllipse(r.getCentreX() - d / 2, r.getCentreY() - d / 2, d, d);
        }
        return; // REC shows no label
    } else {
        g.fillRoundedRectangle(r, r.getHeight() / 2);
    }

    const juce::String raw = b.getButtonText();
    if (raw.isEmpty())
        return;
    // Kind 1 is all capitals; other kinds capitalise the first letter and lower the rest.
    const juce::String text = kind == 1 ? raw.toUpperCase() : raw.substring(0, 1).toUpperCase() + raw.substring(1).toLowerCase();
    const float k = kind == 1 ? 0.65f : 0.58f;
    const float tw = labelFont(10.0f, true).getStringWidthFloat(text);
    // Width is measured at 10 px and scales linearly with size, so 10·k·width/tw is the size at
    // which the text fills k of the width. The smaller of that and 62% of the height wins. For
    // example, width 60, tw 30 and k 0.58 give 11.6, under 18.6 for a 30 px height. max keeps the
    // division finite.
    const float height = std::min(0.62f * r.getHeight(), 10.0f * k * r.getWidth() / std::max(tw, 1.0f));
    juce::GlyphArrangement ga;
    // The glyphs become a path so they can be centred on their drawn bounds rather than on font
    // metrics.
    ga.addLineOfText(juce::Font("Inter Black", height, juce::Font::plain), text, 0.0f, 0.0f);
    juce::Path path;
    ga.createPath(path);
    const juce::Rectangle<float> pb = path.getBounds();
    path.applyTransform(juce::AffineTransform::translation(r.getCentreX() - pb.getCentreX(), r.getCentreY() - pb.getCentreY()));
    g.setColour(label.withMultipliedAlpha(alpha));
    g.fillPath(path);
}

void drawBanner(juce::Graphics& g, juce::Button& b)
{
    // The banner fills the whole component, not an inset rectangle, and ignores hover and press.
    const juce::Rectangle<float> bounds = b.getLocalBounds().toFloat();
    g.setColour(pal().banner);
    g.fillRect(bounds);
    // "bannerLine" adds a 1.5 px line in the page colour along the top edge.
    if (props::flag(b, "bannerLine")) {
        g.setColour(pal().page);
        g.fillRect(0.0f, 0.0f, bounds.getWidth(), 1.5f);
    }
    g.setColour(pal().onDark);
    g.setFont(labelFont(13.0f, true));
    // The label comes from the "banner" property, not from the button text.
    g.drawText(props::text(b, "banner").value_or(juce::String()), bounds, kCentred, true);
}

void drawMenuOpener(juce::Graphics& g, juce::Button& b)
{
    const juce::Colour c = pal().label.withMultipliedAlpha(b.isEnabled() ? 1.0f : 0.5f);
    const juce::Font font = labelFont(11.0f, true);
    const juce::String text = b.getButtonText();
    const float tw = font.getStringWidthFloat(text);
    const float w = float(b.getWidth()), h = float(b.getHeight());
    // Text and arrow are centred as one group, with 14 px for the 6 px gap and the 8 px triangle.
    // A 100 px button with 40 px text starts the text at x 23.
    const float x0 = w / 2 - (14.0f + tw) / 2;
    g.setColour(c);
    g.setFont(font);
    g.drawText(text, juce::Rectangle<float>(x0, 0.0f, tw + 2.0f, h), kLeft, true);
    juce::Path tri;
    tri.addTriangle(x0 + tw + 6, h / 2 - 2.5f, x0 + tw + 14, h / 2 - 2.5f, x0 + tw + 10, h / 2 + 3.5f);
    g.fillPath(tri);
}

} // namespace

// ------ Picture buttons

void TavrinLook::drawPictureButton(juce::Graphics& g, juce::Button& b, bool highlighted, bool down)
{
    // Looks up the picture pair for the "pic" value; a missing value reads as 0.
    const int pic = props::integer(b, "pic").value_or(0);
    const PicImages& pair = pictures(static_cast<Pic>(pic));
    const bool on = b.getToggleState(), enabled = b.isEnabled();
    // Pictures without an on image show their state through opacity instead.
    const bool hasOn = pair.on.isValid();
    // Only Keep and Mutate, and only when they have an on image, get the hover glow and the
    // pressed or on dimming below.
    const bool glowing = (pic == int(Pic::Keep) || pic == int(Pic::Mutate)) && hasOn;
    const bool showingOn = on || (down && hasOn);
    // The on image shows while on, or while pressed when one exists. With no valid image, nothing
    // is drawn, not even the label.
    const juce::Image& img = showingOn && hasOn ? pair.on : pair.off;
    if (!img.isValid())
        return;

    // The first match wins: disabled 45%; on or pressed without an on image 80%; hover while
    // showing off 92%; glowing and on or pressed 85%; otherwise full.
    float opacity = 1.0f;
    if (!enabled)
        opacity = 0.45f;
    else if ((down || on) && !hasOn)
        opacity = 0.8f;
    else if (highlighted && !showingOn)
        opacity = 0.92f;
    else if (glowing && (down || on))
        opacity = 0.85f;

    const float dx = float(props::number(b, "picDx", 0.0)), dy = float(props::number(b, "picDy", 0.0));
    // Images draw at half scale, so a picture is twice its on-screen size in pixels. "picDx" and
    // "picDy" shift it in component pixels.
    const juce::AffineTransform t = juce::AffineTransform::scale(0.5f).translated(dx, dy);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.setOpacity(opacity);
    g.drawImageTransformed(img, t);
    // The hover glow is a 20% overlay from glowOf, drawn only when enabled, not pressed, and the
    // picture glows.
    if (!down && highlighted && glowing && enabled) {
        g.setOpacity(0.2f);
        g.drawImageTransformed(glowOf(static_cast<Pic>(pic), img), t);
    }
    // Opacity is reset so the labels below are not faded by the picture's opacity.
    g.setOpacity(1.0f);

    // This is the picture's on-screen size, which the labels below are placed against.
    const float sw = float(img.getWidth()) * 0.5f, sh = float(img.getHeight()) * 0.5f;
    const juce::String text = b.getButtonText();
    // A label starting "SURE" on Clear or Capture becomes a confirm badge inset 3 px: pill-shaped
    // for Clear, with 5 px corners for Capture.
    if ((pic == int(Pic::Clear) || pic == int(Pic::Capture)) && text.startsWith("SURE")) {
        // Full strength even when disabled: it asks the user to confirm.
        const juce::Rectangle<float> badge(dx + 3, dy + 3, std::max(sw - 6, 0.0f), std::max(sh - 6, 0.0f));
        g.setColour(pic == int(Pic::Clear) ? col::look::clearBadge : col::look::confirmBadge);
        g.fillRoundedRectangle(badge, pic == int(Pic::Clear) ? badge.getHeight() / 2 : 5.0f);
        g.setColour(pal().onAccent);
        g.setFont(labelFont(13.0f, true));
        g.drawText("Sure?", badge, kCentred, true);
    } else if (pic == int(Pic::Osc)) {
        const float a = enabled ? 1.0f : 0.5f;
        const juce::Font font = labelFont(11.5f, true);
        const float tw = font.getStringWidthFloat(text);
        // Dot and text are centred as one group, a 7.5 px dot plus a 5 px gap, sitting half a
        // pixel above the picture's middle.
        const float x = dx + sw / 2 - (tw + 12.5f) / 2, cy = dy + sh / 2 - 0.5f;
        // Off shows a ring and on a filled accent dot, following the image being shown.
        if (!showingOn) {
            g.setColour(pal().label.withMultipliedAlpha(a));
            g.drawEllipse(x + 0.75f, cy - 3.0f, 6.0f, 6.0f, 1.5f);
        } else {
            g.setColour(pal().accent.withMultipliedAlpha(a));
            g.fillEllipse(x, cy - 3.75f, 7.5f, 7.5f);
        }
        g.setColour(pal().label.withMultipliedAlpha(a));
        g.setFont(font);
        g.drawText(text, juce::Rectangle<float>(x + 12.5f, cy - 8.0f, tw + 4.0f, 16.0f), kLeft, true);
    } else if (pic == int(Pic::Presets)) {
        const juce::Font font = labelFont(13.0f, false);
        // Presets ignores the button text and always draws its own label and arrow, centred as a
        // group with 16 px for the 6 px gap and the 10 px triangle.
        const float tw = font.getStringWidthFloat("Presets");
        const float x0 = dx + sw / 2 - (16.0f + tw) / 2, cy = dy + sh / 2;
        g.setColour(col::look::presetsText.withAlpha(enabled ? 1.0f : 0.5f));
        g.setFont(font);
        g.drawText("Presets", juce::Rectangle<float>(x0, dy, tw + 2.0f, sh), kLeft, true);
        juce::Path tri;
        tri.addTriangle(x0 + tw + 6, cy - 3, x0 + tw + 16, cy - 3, x0 + tw + 11, cy + 4);
        g.fillPath(tri);
    }
}

void TavrinLook::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                      bool down)
{
    // Dispatches on buttonKind, and Hit buttons paint nothing. Every kind except Tone draws its
    // own text here, which is why drawButtonText returns early for them.
    switch (buttonKind(b)) {
    case ButtonKind::Hit: return;
    case ButtonKind::Picture: drawPictureButton(g, b, highlighted, down); return;
    case ButtonKind::Role: drawRoleButton(g, b, highlighted, down); return;
    case ButtonKind::SetPill: drawSetPill(g, b, highlighted, down); return;
    case ButtonKind::Transport: drawTransport(g, b, highlighted); return;
    case ButtonKind::Banner: drawBanner(g, b); return;
    case ButtonKind::MenuOpener: drawMenuOpener(g, b); return;
    case ButtonKind::Tone: drawToneButton(g, b, highlighted, down); return;
    }
}

} // namespace tv8::gui
