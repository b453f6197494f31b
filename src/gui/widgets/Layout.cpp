// The row layout and the bubble of a refused action.
#include "gui/widgets/Layout.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "gui/look/Palette.h"

namespace tv8::gui {

void layoutRow(juce::Rectangle<int> area, std::initializer_list<std::pair<juce::Component*, int>> items, int gap)
{
    // Fixed widths are summed in a long long so that many large widths cannot overflow an int
    // before the spare room is worked out.
    gap = std::max(0, gap);
    const int count = static_cast<int>(items.size());
    long long fixed = 0;
    int flexCount = 0;
    for (const auto& [c, w] : items) {
        if (w > 0)
            fixed += w;
        else
            ++flexCount;
    }
    // For example, an area 300 wide with items {a, 100}, {b, 0}, {c, 0} and gap 10 has 100 fixed
    // and 20 of gaps, so spare is 180 and b and c get 90 each.
    const long long spare = area.getWidth() - fixed - static_cast<long long>(gap) * std::max(0, count - 1);
    // A negative spare gives flexible items 0. The division's remainder is left unused at the
    // right edge.
    const int share = flexCount == 0 ? 0 : static_cast<int>(std::max(0LL, spare) / flexCount);
    int x = area.getX();
    int left = area.getWidth();
    for (const auto& [c, width] : items) {
        // left is what remains of the area's width, so an item that runs past the right edge is
        // cut short and every later item gets width 0.
        const int w = std::min(width > 0 ? width : share, left);
        if (c != nullptr)
            c->setBounds(x, area.getY(), w, area.getHeight());
        x += w;
        left -= w;
        // The gap is clamped as well, so x never passes the area's right edge.
        const int g = std::min(gap, left);
        x += g;
        left -= g;
    }
}

void showRecLockedBubble(juce::Component& target)
{
    showLockedBubble(target, "REC records into ORIGINAL: click Original first");
}

void showLockedBubble(juce::Component& target, const juce::String& message, juce::Rectangle<int> area)
{
    auto* bubble = new juce::BubbleMessageComponent(300);
    bubble->setColour(juce::BubbleComponent::backgroundColourId, pal().white);
    bubble->setColour(juce::BubbleComponent::outlineColourId, pal().accent);
    bubble->setAlwaysOnTop(true);
    bubble->setTitle(message);
    // The bubble gets its own desktop window instead of a place among target's children.
    bubble->addToDesktop(0);
    juce::AttributedString text;
    text.append(message, juce::Font(13.0f, juce::Font::bold), pal().ink);
    // Deletes itself once faded out.
    if (area.isEmpty())
        bubble->showAt(&target, text, 2600, true, true);
    else
        bubble->showAt(target.localAreaToGlobal(area), text, 2600, true, true);
}

} // namespace tv8::gui
