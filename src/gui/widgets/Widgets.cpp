// The button, tab, label and lamp of the shared widget set.
#include "gui/widgets/Widgets.h"

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

Btn::Btn(const juce::String& text, Tone tone, float fontSize) : juce::TextButton(text)
{
    setTone(*this, tone);
    // The look reads the font size from the component's properties.
    getProperties().set("fontSize", fontSize);
    // Owners set the toggle state themselves, so a click only reports.
    setClickingTogglesState(false);
    // Clicking the button leaves the keyboard focus where it was, for example in a text field.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

// ------ VTab

VTab::VTab(const juce::String& text) : juce::Button(text)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void VTab::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto b = getLocalBounds().toFloat();
    // A half-pixel inset puts the 1 px outline on the pixel grid and inside the bounds.
    const juce::Rectangle<float> r(b.getX() + 0.5f, b.getY() + 0.5f, std::max(0.0f, b.getWidth() - 1.0f),
                                   std::max(0.0f, b.getHeight() - 1.0f));
    const juce::Colour accent = pal().accent;
    // A selected tab is darker. Hover then brightens it and a press darkens it, each on top of the
    // last.
    juce::Colour fill = getToggleState() ? accent.darker(0.25f) : accent;
    if (highlighted)
        fill = fill.brighter(0.1f);
    if (down)
        fill = fill.darker(0.1f);
    g.setColour(fill);
    g.fillRoundedRectangle(r, 6.0f);
    g.setColour(accent.darker(0.12f));
    g.drawRoundedRectangle(r, 6.0f, 1.0f);

    g.setColour(pal().onAccent);
    g.setFont(labelFont(10, true));
    if (getWidth() < getHeight()) {
        const auto c = r.getCentre();
        juce::Graphics::ScopedSaveState save(g);
        // The text box swaps width and height around the same centre and is turned a quarter turn
        // about that centre. For r of 20 x 80, the box is 80 x 20 and ends up lying along the
        // tab's length.
        g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi, c.x, c.y));
        g.drawText(getButtonText(), juce::Rectangle<float>(r.getHeight(), r.getWidth()).withCentre(c),
                   juce::Justification::centred, true);
    } else {
        g.drawText(getButtonText(), r, juce::Justification::centred, true);
    }
}

// ------ Label

Label::Label(const juce::String& text, float size, juce::Colour colour, juce::Justification justification, bool mono)
{
    setText(text, juce::dontSendNotification);
    setFont(mono ? monoFont(size, false) : labelFont(size, true));
    setColour(juce::Label::textColourId, colour);
    setJustificationType(justification);
    setBorderSize(juce::BorderSize<int>(0, 2, 0, 2));
    setMinimumHorizontalScale(0.6f);
    // The label takes no mouse clicks, for itself or its children.
    setInterceptsMouseClicks(false, false);
}

// ------ LampSwitch

LampSwitch::LampSwitch() : juce::Button(juce::String())
{
    setClickingTogglesState(false);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void LampSwitch::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    // A disabled lamp draws at half opacity in both states.
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    const float d = diameter;
    const auto c = getLocalBounds().toFloat().getCentre();
    if (getToggleState()) {
        g.setColour(pal().field.withMultipliedAlpha(alpha));
        // The halo is a field-coloured disc 3 px wider than the lamp, under the accent disc,
        // leaving a 1.5 px rim all round.
        g.fillEllipse(juce::Rectangle<float>(d + 3, d + 3).withCentre(c));
        g.setColour(pal().accent.withMultipliedAlpha(alpha));
        g.fillEllipse(juce::Rectangle<float>(d, d).withCentre(c));
    } else {
        // Stroked on its centre line, so the outer edge lies at d + 3.
        const float stroke = 1.5f;
        // With d 9.5 and stroke 1.5, the ring's path is 11 across. Half the stroke falls outside
        // it, so the outer edge is at 12.5, the same as the lit halo's.
        const float ring = d + 3 - stroke;
        g.setColour((highlighted ? pal().ink : pal().outline).withMultipliedAlpha(alpha));
        g.drawEllipse(juce::Rectangle<float>(ring, ring).withCentre(c), stroke);
    }
}

} // namespace tv8::gui
