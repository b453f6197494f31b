// The Automation panel: its strip, close button, hint and heading, the viewport sizing of
// the lanes view, and the accessors the self-test reads.
#include "gui/sections/automation/AutoSection.h"

#include <algorithm>

#include "app/automation/Automation.h"
#include "app/base/Tavrin.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

// Width of the vertical scroll bar. contentHeightChanged takes the same amount off the lanes
// view's width when the content overflows, so the two values stay in step.
constexpr int kScrollBar = 8;

// Strip text while the main view is not armed. setArmed swaps between this and kArmedText.
const char* const kAddText = "+ ADD";
const char* const kArmedText = "drag a knob here \xc2\xb7 click to cancel";

} // namespace

AutoSection::AutoSection(Ctx& context)
    : Section(context, "Automation"), closeBtn(juce::CharPointer_UTF8("\xc3\x97"), Tone::Neutral, 12.0f),
      hint("Drag any lit-up control onto the + ADD strip to give it a lane. Arm REC and play to record into it, or "
           "draw it here.",
           9.0f, pal().inkSoft, juce::Justification::topLeft, true)
{
    // The lanes view belongs to this unique_ptr. The viewport only shows it, which is why the
    // destructor detaches it from the viewport.
    lanes = std::make_unique<LanesView>(context);
    // Each layoutRows reports its content height here, so the lanes view can be sized to scroll
    // inside the viewport.
    lanes->onHeight = [this](int h) { contentHeightChanged(h); };

    addStrip.setTooltip("Arm, then drag a lit-up knob here to give it a lane. Click again (or Esc) to stop.");
    // A click does not arm anything here. It only asks the owner through onArm, and the strip
    // changes look only when the owner calls setArmed back.
    addStrip.onClick = [this] {
        if (onArm)
            onArm();
    };
    setRole(closeBtn, Role::Primary, 11);
    setRadius(closeBtn, 5);
    closeBtn.setTooltip("Close the Automation panel");
    closeBtn.onClick = [this] {
        if (onClose)
            onClose();
    };

    // The false keeps ownership with `lanes`, so the viewport never deletes the lanes view.
    viewport.setViewedComponent(lanes.get(), false);
    // Only the vertical scroll bar is shown. The lanes view is always sized to the viewport's
    // width.
    viewport.setScrollBarsShown(true, false);
    viewport.setScrollBarThickness(kScrollBar);

    addAndMakeVisible(addStrip);
    addAndMakeVisible(closeBtn);
    addAndMakeVisible(hint);
    addAndMakeVisible(viewport);
}

AutoSection::~AutoSection()
{
    // Detaches the lanes view so the viewport no longer holds it. The unique_ptr frees it
    // afterwards.
    viewport.setViewedComponent(nullptr, false);
}

void AutoSection::refresh(app::Tavrin& hub, bool dirty)
{
    // The lanes view rebuilds or repaints first. The lane count is then read from the same locked
    // hub.
    lanes->refresh(hub, dirty);
    const int count = static_cast<int>(hub.automation().lanes().size());
    // Only a change in the count lays the parent out again. For example, adding a third lane moves
    // laneCount from 2 to 3 and calls the parent's resized once, while later refreshes with 3
    // lanes skip it.
    if (count != laneCount) {
        laneCount = count;
        if (auto* parent = getParentComponent())
            parent->resized();
    }
}

int AutoSection::heightFor(int)
{
    // The height does not depend on the width given.
    return 1669;
}

void AutoSection::resized()
{
    const int w = getWidth(), h = getHeight();
    // The strip runs down the whole left edge, inset by 1 px. The max keeps the height from going
    // negative on a tiny panel.
    addStrip.setBounds(1, 1, 28, std::max(0, h - 2));
    closeBtn.setBounds(w - 35, 11, 22, 21);
    hint.setBounds(41, 47, std::max(0, w - 54), 27);
    // The viewport starts below the heading rule and the hint, leaving a 10 px bottom margin. A
    // height of 1669 gives a viewport 1577 tall.
    viewport.setBounds(41, 82, std::max(0, w - 54), std::max(0, h - 92));
    // Set before the lanes view is sized, so layoutRows shares out the current viewport height
    // among the rows.
    lanes->viewportHeight = viewport.getHeight();
    const auto size = juce::Rectangle<int>(std::max(0, w - 54), viewport.getHeight());
    // setSize with an unchanged size calls no resized, so the rows are laid out directly to pick
    // up the new viewportHeight. Otherwise setSize leads to resized and layoutRows.
    if (lanes->getLocalBounds() == size)
        lanes->layoutRows();
    else
        lanes->setSize(size.getWidth(), size.getHeight());
}

void AutoSection::contentHeightChanged(int h)
{
    const int vh = viewport.getHeight(), vw = viewport.getWidth();
    // The lanes view is never shorter than the viewport, so short content still fills it.
    const int height = std::max(h, vh);
    // Stops the loop setSize, resized, layoutRows, onHeight, back here, once the height has
    // settled.
    if (height == lanes->getHeight())
        return;
    // Taller content narrows the view by the scroll bar. With a 448 x 1577 viewport and content
    // 2000 tall, the view becomes 440 x 2000.
    lanes->setSize(std::max(0, h > vh ? vw - kScrollBar : vw), height);
}

void AutoSection::setArmed(bool on)
{
    // A repeated state returns early, skipping the relayout and the repaint.
    if (on == armed)
        return;
    armed = on;
    // dontSendNotification shows the state without firing onClick, which would call onArm again.
    addStrip.setToggleState(on, juce::dontSendNotification);
    addStrip.setButtonText(juce::CharPointer_UTF8(on ? kArmedText : kAddText));
    resized();
    // The repaint redraws the white outline that paint draws around the strip while armed.
    repaint();
}

void AutoSection::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The half-pixel inset puts the 1 px border stroke on whole pixels.
    const juce::Rectangle<float> frame(0.5f, 0.5f, std::max(0.0f, w - 1), std::max(0.0f, h - 1));
    g.setColour(col::page::panelFill);
    g.fillRoundedRectangle(frame, 10.0f);
    g.setColour(pal().rule);
    g.drawRoundedRectangle(frame, 10.0f, 1.0f);

    g.setColour(pal().ink);
    g.setFont(labelFont(12.5f, true));
    g.drawText("AUTOMATION", juce::Rectangle<int>(41, 14, 120, 15), juce::Justification::centredLeft, false);
    g.setColour(pal().inkSoft);
    g.setFont(labelFont(8.0f, false));
    g.drawText(juce::CharPointer_UTF8("ACTIVE SLOT \xc2\xb7 PARAMETERS"), juce::Rectangle<int>(160, 17, 243, 10),
               juce::Justification::centredLeft, false);
    g.setColour(pal().rule);
    // A 1 px rule under the heading, spanning the same x range as the hint and the viewport.
    g.fillRect(41, 42, std::max(0, getWidth() - 54), 1);

    if (armed) {
        g.setColour(pal().white);
        g.drawRoundedRectangle(addStrip.getBounds().toFloat().reduced(2.0f), 5.0f, 1.5f);
    }
}

// ------ Self-test accessors

int AutoSection::firstOfLane(int n) const
{
    // A negative lane index has no lane.
    if (n < 0)
        return -1;
    int lane = -1;
    // Counts the elements that start a lane. The nth one (0-based) is returned. With first flags
    // T,F,F,T,F, n=1 gives element 3.
    for (std::size_t i = 0; i < lanes->rows.size(); ++i)
        if (lanes->rows[i].first && ++lane == n)
            return static_cast<int>(i);
    return -1;
}

juce::Rectangle<int> AutoSection::laneHead(int n) const
{
    const int i = firstOfLane(n);
    // An empty rectangle comes back when the lane is missing or the layout holds no such element.
    return i < 0 || i >= static_cast<int>(lanes->headRects.size()) ? juce::Rectangle<int>()
                                                                    : lanes->headRects[static_cast<std::size_t>(i)];
}

juce::Rectangle<int> AutoSection::laneRow(int n, int k) const
{
    const int i = firstOfLane(n);
    // k counts patterns within the lane from the LOOP range's lowest, so k=0 is the lane's first
    // row. A folded lane's rows come back as empty rectangles.
    if (i < 0 || k < 0 || i + k >= static_cast<int>(lanes->rowRects.size()))
        return {};
    return lanes->rowRects[static_cast<std::size_t>(i + k)];
}

} // namespace tv8::gui
