// The light look: light pills, tick boxes, alert boxes, combo boxes and call-outs.
#include "gui/look/TavrinLight.h"

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"

namespace tv8::gui {

// Starts at the light accent constant, so code that reads it before any light look exists still
// gets a light-scheme colour. The constructor overwrites it.
juce::Colour TavrinLight::blue = col::look::lightAccentAtStart;

TavrinLight* lightLook()
{
    // A function-local static is built on the first call and destroyed at exit. Every caller
    // shares this one object, so views can hand its address to setLookAndFeel without owning it.
    static TavrinLight look;
    return &look;
}

TavrinLight::TavrinLight()
{
    // This is assigned before the table because the table copies blue's current value into several
    // entries. Each construction writes the static again, and pillColour, drawTickBox and the
    // other painters read it at paint time.
    blue = pal().accent;
    const auto& p = pal();
    // Each id maps to one colour. The loop below installs them in table order, so a later
    // duplicate id would win.
    const struct {
        int id;
        juce::Colour colour;
    } colours[] = {
        {juce::ResizableWindow::backgroundColourId, p.sheet},
        {juce::AlertWindow::backgroundColourId, p.sheet},
        {juce::AlertWindow::textColourId, p.ink},
        {juce::AlertWindow::outlineColourId, p.rule},
        {juce::Label::textColourId, p.ink},
        {juce::TextButton::buttonColourId, p.button},
        {juce::TextButton::buttonOnColourId, blue},
        {juce::TextButton::textColourOffId, p.ink},
        {juce::TextButton::textColourOnId, p.onAccent},
        {juce::ComboBox::backgroundColourId, p.field},
        {juce::ComboBox::textColourId, p.ink},
        {juce::ComboBox::outlineColourId, p.rule},
        {juce::ComboBox::arrowColourId, p.inkSoft},
        {juce::PopupMenu::backgroundColourId, p.sheet},
        {juce::PopupMenu::textColourId, p.ink},
        {juce::PopupMenu::headerTextColourId, p.inkSoft},
        {juce::PopupMenu::highlightedBackgroundColourId, p.accentWash},
        {juce::PopupMenu::highlightedTextColourId, p.ink},
        {juce::TextEditor::backgroundColourId, p.field},
        {juce::TextEditor::textColourId, p.ink},
        {juce::TextEditor::outlineColourId, p.rule},
        {juce::TextEditor::focusedOutlineColourId, blue},
        {juce::ListBox::backgroundColourId, p.field},
        {juce::ListBox::textColourId, p.ink},
        {juce::ToggleButton::textColourId, p.ink},
        {juce::ToggleButton::tickColourId, blue},
        {juce::Slider::thumbColourId, blue},
        {juce::Slider::trackColourId, p.accentWash},
        {juce::Slider::backgroundColourId, p.accentWash},
        {juce::ScrollBar::thumbColourId, blue.withAlpha(0.5f)},
        // JUCE's own file chooser, where the platform has none.
        {juce::TextEditor::highlightColourId, p.accentWash},
        {juce::TextEditor::highlightedTextColourId, p.ink},
        {juce::CaretComponent::caretColourId, p.ink},
        {juce::ListBox::outlineColourId, p.rule},
        {juce::DirectoryContentsDisplayComponent::textColourId, p.ink},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, p.accentWash},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, p.ink},
        {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, p.field},
        {juce::FileBrowserComponent::currentPathBoxTextColourId, p.ink},
        {juce::FileBrowserComponent::currentPathBoxArrowColourId, p.inkSoft},
        {juce::FileBrowserComponent::filenameBoxBackgroundColourId, p.field},
        {juce::FileBrowserComponent::filenameBoxTextColourId, p.ink},
        {juce::FileChooserDialogBox::titleTextColourId, p.ink},
    };
    for (const auto& c : colours)
        setColour(c.id, c.colour);
}

namespace {

juce::Colour pillColour(const juce::Button& b)
{
    // Tone 3 gives the red pill. A missing tone counts as 0 and, like every other value, gives the
    // shared accent. Both the pill's outline and its off-state text take this colour.
    return props::integer(b, "tone").value_or(0) == 3 ? col::red : TavrinLight::blue;
}

} // namespace

void TavrinLight::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                       bool down)
{
    // Picture buttons keep the shared picture drawing even in light windows. Any other button,
    // whatever its role, set or transport properties, is drawn here as a pill.
    if (props::integer(b, "pic")) {
        drawPictureButton(g, b, highlighted, down);
        return;
    }
    const juce::Colour c = pillColour(b);
    const bool enabled = b.isEnabled();
    // A disabled toggled button is drawn unfilled, as if off.
    const bool on = b.getToggleState() && enabled;
    juce::Colour fill = on ? c : pal().field;
    // On hover, an on pill brightens slightly, and while pressed it shows the plain colour. An off
    // pill gets a wash of the pill colour over the field: 10% on hover and 20% while pressed.
    if ((highlighted || down) && enabled) {
        if (on)
            fill = down ? c : c.brighter(0.08f);
        else
            fill = pal().field.overlaidWith(c.withAlpha(down ? 0.2f : 0.1f));
    }
    // The one-pixel inset keeps the 1.4 px outline from clipping. For example, a 100×30 button
    // gives a 98×28 rectangle at (1,1) with corner radius 14, a full pill. Sizes clamp at zero for
    // tiny buttons.
    const juce::Rectangle<float> r(1.0f, 1.0f, std::max(float(b.getWidth()) - 2.0f, 0.0f),
                                   std::max(float(b.getHeight()) - 2.0f, 0.0f));
    g.setColour(fill);
    g.fillRoundedRectangle(r, r.getHeight() / 2);
    // Disabled pills keep their outline but fade it to 35%.
    g.setColour(c.withAlpha(enabled ? 1.0f : 0.35f));
    g.drawRoundedRectangle(r, r.getHeight() / 2, 1.4f);
}

void TavrinLight::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // Picture buttons draw their own labels in drawPictureButton, so text is skipped here.
    if (props::integer(b, "pic"))
        return;
    juce::Colour c = pillColour(b);
    // On a filled pill the text takes the field colour so it stands out; otherwise it matches the
    // outline colour.
    if (b.getToggleState() && b.isEnabled())
        c = pal().field;
    if (!b.isEnabled())
        c = c.withMultipliedAlpha(0.4f);
    g.setColour(c);
    const juce::Font font = getTextButtonFont(b, b.getHeight());
    g.setFont(font);
    // A side inset of a third of the height keeps text clear of the round ends. A 30 px high, 100
    // px wide button gives the area (10, 1, 80, 28).
    const int inset = b.getHeight() / 3;
    const juce::Rectangle<int> area{inset, 1, std::max(b.getWidth() - 2 * inset, 0), std::max(b.getHeight() - 2, 0)};
    const juce::String text = b.getButtonText();
    const juce::String tick(juce::CharPointer_UTF8("\xe2\x9c\x93"));
    if (text.startsWith(tick)) {
        // The embedded faces have no check mark (and JUCE 7 no fallback font): the mark is
        // stroked in front of the rest of the text, the pair centred.
        const juce::String rest = text.substring(tick.length()).trimStart();
        // Mark and gap scale with the font: at a 13 px font the mark is 7.8 px and the gap 5.2 px.
        // The total width is capped at the area width so the pair stays inside the inset.
        const float mark = font.getHeight() * 0.6f, gap = font.getHeight() * 0.4f;
        const float width = std::min(static_cast<float>(area.getWidth()), mark + gap + font.getStringWidthFloat(rest));
        // x0 is the left edge that centres mark, gap and rest as one group. cy is the vertical
        // middle, where the tick's left end starts.
        const float x0 = static_cast<float>(area.getCentreX()) - width / 2;
        const float cy = static_cast<float>(area.getCentreY());
        juce::Path p;
        // The tick is three points: down-right to 35% of the mark, then up to the full mark width,
        // 45% of the mark above centre.
        p.startNewSubPath(x0, cy);
        p.lineTo(x0 + mark * 0.35f, cy + mark * 0.35f);
        p.lineTo(x0 + mark, cy - mark * 0.45f);
        g.strokePath(p, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // The rest starts after the mark and gap and gets whatever width remains, clamped at zero.
        g.drawText(rest, juce::Rectangle<float>(x0 + mark + gap, static_cast<float>(area.getY()),
                                                std::max(0.0f, width - mark - gap), static_cast<float>(area.getHeight())),
                   juce::Justification::centredLeft, true);
        return;
    }
    // Plain labels may wrap to two lines and squeeze horizontally to 70% before truncating.
    g.drawFittedText(text, area, juce::Justification::centred, 2, 0.7f);
}

void TavrinLight::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                              bool enabled, bool, bool)
{
    // The light tick box uses the accent for both the ticked fill and the outline, and strokes the
    // tick in the field colour so it shows against the accent.
    g.setColour(ticked ? blue : pal().field);
    g.fillRoundedRectangle(x, y, w, h, 3.0f);
    g.setColour(blue.withAlpha(enabled ? 1.0f : 0.4f));
    // The outline is inset by half its 1.4 px stroke so it lies inside the box.
    g.drawRoundedRectangle(x + 0.7f, y + 0.7f, std::max(w - 1.4f, 0.0f), std::max(h - 1.4f, 0.0f), 3.0f, 1.4f);
    if (!ticked)
        return;
    juce::Path tick;
    tick.startNewSubPath(x + 0.22f * w, y + 0.5f * h);
    tick.lineTo(x + 0.42f * w, y + 0.75f * h);
    tick.lineTo(x + 0.8f * w, y + 0.25f * h);
    g.setColour(pal().field.withAlpha(enabled ? 1.0f : 0.5f));
    g.strokePath(tick, juce::PathStrokeType(1.8f));
}

void TavrinLight::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                               juce::TextLayout& layout)
{
    // This replaces the stock alert background entirely: a field fill and a one-pixel accent frame
    // at 60% alpha.
    g.fillAll(pal().field);
    g.setColour(blue.withAlpha(0.6f));
    g.drawRect(alert.getLocalBounds(), 1);

    int iconWidth = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon) {
        // The icon disc is 34 px wide, centred 40 px right of and 22 px below the text area's
        // top-left corner. The 80 px icon column then shifts the message right so it starts beyond
        // the disc.
        const juce::Rectangle<float> disc(float(textArea.getX() + 40 - 17), float(textArea.getY() + 22 - 17), 34.0f, 34.0f);
        const bool warning = type == juce::MessageBoxIconType::WarningIcon;
        g.setColour(warning ? col::red : blue);
        g.fillEllipse(disc);
        g.setColour(pal().field);
        g.setFont(labelFont(22.0f, true));
        // A warning shows "!", a question "?", and any other icon type "i".
        g.drawText(warning ? "!" : type == juce::MessageBoxIconType::QuestionIcon ? "?" : "i", disc,
                   juce::Justification::centred, true);
        iconWidth = 80;
    }
    g.setColour(blue);
    layout.draw(g, juce::Rectangle<int>(textArea.getX() + iconWidth, textArea.getY(), textArea.getWidth() - iconWidth,
                                        textArea.getHeight())
                       .toFloat());
}

void TavrinLight::drawComboBox(juce::Graphics& g, int width, int height, bool down, int bx, int by, int bw, int bh,
                               juce::ComboBox& box)
{
    // Baked combo boxes go to the dark look's drawComboBox, which sends them on to
    // drawBakedComboBox, so both looks draw them the same way.
    if (props::flag(box, "baked")) {
        TavrinLook::drawComboBox(g, width, height, down, bx, by, bw, bh, box);
        return;
    }
    const float w = float(width), h = float(height);
    // This uses the same one-pixel inset as the pills, with radius h/2 so the box reads as a pill.
    const juce::Rectangle<float> r(1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f));
    g.setColour(pal().field);
    g.fillRoundedRectangle(r, h / 2);
    g.setColour(blue.withAlpha(box.isEnabled() ? 1.0f : 0.35f));
    g.drawRoundedRectangle(r, h / 2, 1.4f);
    juce::Path chevron;
    // The chevron is 8 px wide, its right end 10 px from the right edge, centred vertically.
    chevron.startNewSubPath(w - 18.0f, h / 2 - 2.0f);
    chevron.lineTo(w - 14.0f, h / 2 + 2.0f);
    chevron.lineTo(w - 10.0f, h / 2 - 2.0f);
    g.setColour(blue);
    g.strokePath(chevron, juce::PathStrokeType(1.6f));
}

void TavrinLight::drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics& g, const juce::Path& path, juce::Image&)
{
    // The path is the call-out's outline including its arrow. The image argument is ignored and
    // the shape is filled and stroked directly.
    g.setColour(pal().field);
    g.fillPath(path);
    g.setColour(blue);
    g.strokePath(path, juce::PathStrokeType(1.2f));
}

} // namespace tv8::gui
