// The section base's title and the shared caption painters.
#include "gui/base/Section.h"

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

// Draws the upper-cased name in a 20 px band at the top and a 1 px rule at y 19 under it; a
// section 10 px wide gets a rule of width 0, not a negative one.
void Section::paint(juce::Graphics& g)
{
    if (name.isEmpty())
        return;
    const int w = getWidth();
    g.setColour(col::accentText);
    g.setFont(labelFont(12, true));
    g.drawText(name.toUpperCase(), juce::Rectangle<int>(8, 0, std::max(0, w - 12), 20),
               juce::Justification::centredLeft, true);
    g.setColour(col::line);
    g.fillRect(6, 19, std::max(0, w - 12), 1);
}

juce::Rectangle<int> Section::body() const
{
    // For a 200x100 section with a title: the 6 px inset gives 188x88 at (6,6), and removing 18 px
    // gives 188x70 at (6,24), clear of the rule at y 19.
    auto r = getLocalBounds().reduced(6);
    if (name.isNotEmpty())
        r.removeFromTop(18);
    // Keeps width and height at zero or more.
    return r.withWidth(std::max(0, r.getWidth())).withHeight(std::max(0, r.getHeight()));
}

void drawBox(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& title)
{
    if (title.isEmpty())
        return;
    g.setColour(col::dim);
    g.setFont(labelFont(9, true));
    g.drawText(title.toUpperCase(), juce::Rectangle<int>(box.getX() + 5, box.getY() + 1, std::max(0, box.getWidth() - 10), 13),
               juce::Justification::centredLeft, true);
}

void paintCtrlText(juce::Graphics& g, int width, int top, const juce::String& value, const juce::String& label,
                   const juce::String& hint, bool lit)
{
    // A value line pushes the label down 16 px: with top 0, the value sits at 3, the label at 19
    // and the hint at 32; without a value, the label sits at 3 and the hint at 16.
    int labelTop = top + 3;
    if (value.isNotEmpty()) {
        g.setFont(monoFont(9.5f, false));
        g.setColour(lit ? col::text : col::faint);
        g.drawFittedText(value, 0, top + 3, width, 13, juce::Justification::centred, 1, 0.6f);
        labelTop = top + 19;
    }
    g.setFont(labelFont(8, true));
    g.setColour(col::dim);
    g.drawFittedText(label.toUpperCase(), 0, labelTop, width, 10, juce::Justification::centred, 1, 0.6f);
    if (hint.isNotEmpty()) {
        g.setFont(monoFont(7, false));
        g.setColour(col::faint);
        g.drawFittedText(hint, 0, labelTop + 13, width, 9, juce::Justification::centred, 1, 0.6f);
    }
}

juce::String fmtNum(double value, int decimals)
{
    return juce::String(value, decimals);
}

// Reads the modifier state at call time, not from any event.
bool shiftDown()
{
    return juce::ModifierKeys::getCurrentModifiers().isShiftDown();
}

} // namespace tv8::gui
