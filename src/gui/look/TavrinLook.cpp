// The dark look's colours, fonts, tick box, alerts, combo boxes and tone-button text.
#include "gui/look/TavrinLook.h"

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/look/TavrinLight.h"

namespace tv8::gui {

TavrinLook::TavrinLook()
{
    // These are the dark defaults for stock JUCE controls. setColour touches only these ids; all
    // others keep LookAndFeel_V4's values.
    const struct {
        int id;
        juce::Colour colour;
    } colours[] = {
        {juce::ResizableWindow::backgroundColourId, col::bg},
        {juce::Label::textColourId, col::text},
        {juce::TextButton::buttonColourId, col::raised2},
        {juce::TextButton::buttonOnColourId, col::accentDim},
        {juce::TextButton::textColourOffId, col::text},
        {juce::TextButton::textColourOnId, col::look::litText},
        {juce::ComboBox::backgroundColourId, col::raised2},
        {juce::ComboBox::textColourId, col::text},
        {juce::ComboBox::outlineColourId, col::line},
        {juce::ComboBox::arrowColourId, col::dim},
        {juce::PopupMenu::backgroundColourId, col::raised},
        {juce::PopupMenu::textColourId, col::text},
        {juce::PopupMenu::highlightedBackgroundColourId, col::accentDim},
        {juce::PopupMenu::highlightedTextColourId, col::onAccent},
        {juce::PopupMenu::headerTextColourId, col::accentText},
        {juce::TextEditor::backgroundColourId, col::look::editorBack},
        {juce::TextEditor::textColourId, col::text},
        {juce::TextEditor::outlineColourId, col::line},
        {juce::TextEditor::focusedOutlineColourId, col::accent},
        {juce::Slider::thumbColourId, col::accent},
        {juce::Slider::trackColourId, col::knobTrack},
        {juce::Slider::backgroundColourId, col::knobTrack},
        {juce::ListBox::backgroundColourId, col::look::listBack},
        {juce::ScrollBar::thumbColourId, col::look::scrollThumb},
        {juce::ToggleButton::textColourId, col::text},
        {juce::ToggleButton::tickColourId, col::look::tick},
        {juce::AlertWindow::backgroundColourId, col::raised},
        {juce::AlertWindow::textColourId, col::text},
        {juce::TooltipWindow::backgroundColourId, col::raised2},
        {juce::TooltipWindow::textColourId, col::text},
        {juce::TooltipWindow::outlineColourId, col::line},
    };
    for (const auto& c : colours)
        setColour(c.id, c.colour);
}

juce::Typeface::Ptr TavrinLook::getTypefaceForFont(const juce::Font& f)
{
    // Falls back to JUCE's own lookup when typefaceFor yields a null pointer.
    if (juce::Typeface::Ptr face = typefaceFor(f))
        return face;
    return juce::LookAndFeel::getTypefaceForFont(f);
}

juce::Font TavrinLook::getTextButtonFont(juce::TextButton& b, int buttonHeight)
{
    // The size is half the button height, capped at 13, unless the button sets "fontSize". A 20 px
    // button gets 10, a 30 px one 13 rather than 15. It is always labelFont with its second flag
    // set.
    const double size = props::number(b, "fontSize", std::min(buttonHeight * 0.5, 13.0));
    return labelFont(static_cast<float>(size), true);
}

void TavrinLook::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // Every other kind draws its own text with its background.
    if (buttonKind(b) != ButtonKind::Tone)
        return;
    // Tones 5 and 7 switch to the cream text pair. Every other tone, including a missing one read
    // as 0, uses the standard text, lit when toggled on.
    const int tone = props::integer(b, "tone").value_or(0);
    const bool on = b.getToggleState();
    juce::Colour c = on ? col::look::litText : col::text;
    if (tone == 5 || tone == 7)
        c = on ? col::look::litCreamText : col::look::creamText;
    // Disabled text keeps its hue and drops to 40% alpha.
    if (!b.isEnabled())
        c = c.withMultipliedAlpha(0.4f);
    g.setColour(c);
    g.setFont(getTextButtonFont(b, b.getHeight()));
    // Margins are 3 px at the sides and 1 px top and bottom. Text may use up to two lines and
    // squeezes to 70% width before truncating.
    g.drawFittedText(b.getButtonText(), {3, 1, std::max(b.getWidth() - 6, 0), std::max(b.getHeight() - 2, 0)},
                     juce::Justification::centred, 2, 0.7f);
}

void TavrinLook::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                             bool enabled, bool, bool)
{
    const juce::Rectangle<float> r(x, y, w, h);
    // Ticked boxes fill in a darkened green with a green outline; unticked ones use the raised
    // colour with the line colour.
    g.setColour(ticked ? col::green.darker(0.4f) : col::raised2);
    g.fillRoundedRectangle(r, 2.0f);
    g.setColour(ticked ? col::green : col::line);
    g.drawRoundedRectangle(r, 2.0f, 1.0f);
    if (!ticked)
        return;
    juce::Path tick;
    tick.startNewSubPath(x + 0.22f * w, y + 0.5f * h);
    tick.lineTo(x + 0.42f * w, y + 0.75f * h);
    tick.lineTo(x + 0.8f * w, y + 0.25f * h);
    // Unlike the box, the tick fades to 40% when disabled.
    g.setColour(col::look::tick.withAlpha(enabled ? 1.0f : 0.4f));
    g.strokePath(tick, juce::PathStrokeType(1.8f));
}

juce::AlertWindow* TavrinLook::createAlertWindow(const juce::String& title, const juce::String& message,
                                                 const juce::String& button1, const juce::String& button2,
                                                 const juce::String& button3, juce::MessageBoxIconType iconType,
                                                 int numButtons, juce::Component* associatedComponent)
{
    // Builds the stock V4 alert, then switches it to the shared light look, so alerts created
    // through the dark look paint light.
    juce::AlertWindow* w = juce::LookAndFeel_V4::createAlertWindow(title, message, button1, button2, button3, iconType,
                                                                   numButtons, associatedComponent);
    // The light look is the static from lightLook, alive until exit, so the window holds its
    // address without owning it.
    if (w != nullptr)
        w->setLookAndFeel(lightLook());
    return w;
}

juce::Font TavrinLook::getPopupMenuFont()
{
    // Popup menus use the mono face at a fixed 13 px, independent of the button fonts.
    return monoFont(13.0f, false);
}

juce::Font TavrinLook::getComboBoxFont(juce::ComboBox& box)
{
    // The size is 55% of the box height, capped at 12: a 20 px box gets 11, a 24 px box 12 rather
    // than 13.2.
    return monoFont(std::min(static_cast<float>(box.getHeight()) * 0.55f, 12.0f), false);
}

void TavrinLook::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Baked boxes paint their text in drawBakedComboBox, so the stock label is shrunk to nothing
    // and hidden to keep it off the panel picture.
    if (props::flag(box, "baked")) {
        label.setBounds(0, 0, 0, 0);
        label.setVisible(false);
        return;
    }
    // Leaves 16 px at the right for the chevron: the label spans from x 4 to the width minus 16.
    label.setBounds(4, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void TavrinLook::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // Baked boxes draw the placeholder themselves (drawBakedComboBox falls back to it when the
    // text is empty), so nothing is drawn here for them.
    if (props::flag(box, "baked"))
        return;
    // Other boxes use LookAndFeel_V2's placeholder drawing directly.
    juce::LookAndFeel_V2::drawComboBoxTextWhenNothingSelected(g, box, label);
}

void TavrinLook::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    if (props::flag(box, "baked")) {
        drawBakedComboBox(g, box);
        return;
    }
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The half-pixel inset centres the 1 px outline on pixel boundaries.
    const juce::Rectangle<float> r(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f));
    // Colours are read from the box, so per-component overrides of the background and outline ids
    // apply. A disabled box halves only the background alpha.
    juce::Colour bg = box.findColour(juce::ComboBox::backgroundColourId);
    if (!box.isEnabled())
        bg = bg.withMultipliedAlpha(0.5f);
    g.setColour(bg);
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(r, 4.0f, 1.0f);
    juce::Path chevron;
    // The chevron is 8 px wide and ends 6 px from the right edge, inside the 16 px the label
    // leaves free.
    chevron.startNewSubPath(w - 14.0f, h / 2 - 2.0f);
    chevron.lineTo(w - 10.0f, h / 2 + 2.0f);
    chevron.lineTo(w - 6.0f, h / 2 - 2.0f);
    g.setColour(col::dim);
    g.strokePath(chevron, juce::PathStrokeType(1.5f));
}

void TavrinLook::drawBakedComboBox(juce::Graphics& g, juce::ComboBox& box)
{
    // Every colour below is multiplied by a, so a disabled baked box fades to half as a whole.
    const float a = box.isEnabled() ? 1.0f : 0.5f;
    const float w = static_cast<float>(box.getWidth()), h = static_cast<float>(box.getHeight());
    juce::String text = box.getText();
    // Empty text shows the placeholder instead, so a box with nothing selected still reads.
    if (text.isEmpty())
        text = box.getTextWhenNothingSelected();

    // The frame is optional: without "bakedFill" only the text, and maybe the arrow, is drawn over
    // the panel picture.
    if (props::flag(box, "bakedFill")) {
        const juce::Rectangle<float> r(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f));
        g.setColour(pal().field.withMultipliedAlpha(a));
        g.fillRoundedRectangle(r, 5.0f);
        g.setColour(pal().rule.withMultipliedAlpha(a));
        g.drawRoundedRectangle(r, 5.0f, 1.0f);
    }
    const bool plain = props::flag(box, "bakedPlain");
    // "bakedSize" defaults to 11. "bakedPlain" clears labelFont's second flag and uses the label
    // colour instead of ink.
    const juce::Font font = labelFont(static_cast<float>(props::number(box, "bakedSize", 11.0)), !plain);
    g.setColour((plain ? pal().label : pal().ink).withMultipliedAlpha(a));
    g.setFont(font);

    // Draws a downward triangle 8 px wide and 6 px tall, its left edge at left, vertically
    // centred. It sets its own colour, which is why each branch calls it after drawing the text.
    auto triangle = [&](float left) {
        juce::Path p;
        p.addTriangle(left, h / 2 - 2.5f, left + 8.0f, h / 2 - 2.5f, left + 4.0f, h / 2 + 3.5f);
        g.setColour(pal().inkSoft.withMultipliedAlpha(a));
        g.fillPath(p);
    };
    // There are three layouts: text alone centred on the whole box; text centred in a box 20 px
    // narrower with the arrow near the right edge; or text and arrow centred together as one
    // group.
    if (!props::flag(box, "bakedArrow")) {
        g.drawText(text, juce::Rectangle<float>(0, 0, w, h), juce::Justification::centred, true);
    } else if (!props::flag(box, "bakedGroup")) {
        g.drawText(text, juce::Rectangle<float>(4, 0, w - 20, h), juce::Justification::centred, true);
        triangle(w - 17.0f);
    } else {
        const float tw = font.getStringWidthFloat(text);
        // The group width is the text, a 5 px gap and the 8 px triangle. A 100 px box with 40 px
        // text gives x0 = 23.5 and the triangle at 68.5.
        const float x0 = (w - (tw + 13.0f)) / 2;
        // The text rectangle gets 2 px of slack over the measured width.
        g.drawText(text, juce::Rectangle<float>(x0, 0, tw + 2, h), juce::Justification::centredLeft, true);
        triangle(x0 + tw + 5.0f);
    }
}

ButtonKind buttonKind(const juce::Button& b)
{
    // The first match wins, so a button carrying both "pic" and "role" is a Picture. A button
    // carrying none of these properties is a Tone button.
    if (props::flag(b, "hit"))
        return ButtonKind::Hit;
    if (props::integer(b, "pic"))
        return ButtonKind::Picture;
    if (props::integer(b, "role"))
        return ButtonKind::Role;
    if (props::integer(b, "set"))
        return ButtonKind::SetPill;
    if (props::integer(b, "transport"))
        return ButtonKind::Transport;
    if (props::text(b, "banner"))
        return ButtonKind::Banner;
    if (props::flag(b, "menu"))
        return ButtonKind::MenuOpener;
    return ButtonKind::Tone;
}

} // namespace tv8::gui
