// The sequencer section's refresh: every control mirrors the hub, in a fixed order, and is
// set only where what it shows differs. Runs on the message thread with the hub locked.
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/input/Input.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "gui/look/Palette.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/roll/VelView.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/sections/sets/LoopBar.h"
#include "gui/sections/sets/SetsGrid.h"
#include "gui/sections/sets/SetsHost.h"

namespace tv8::gui {

namespace {

// Maps a set name to its row: "cap" gives 1, "build" gives 2, and any other name gives 0, so the
// result always indexes one of the three set pills.
int setIndex(const std::string& name)
{
    return name == "cap" ? 1 : name == "build" ? 2 : 0;
}

// Sets the text only when it differs, so an unchanged label is not touched; dontSendNotification
// keeps its listeners quiet.
void setText(juce::Label& l, const juce::String& t)
{
    if (l.getText() != t)
        l.setText(t, juce::dontSendNotification);
}

} // namespace

// Builds the caption from the set word, the whole part of the pattern number and the role. For
// example, set 1, pattern 3.7 and role "chords" give "Captured P3 - Keys"; role "BASS" gives
// "Bass". The set is clamped to 0..2, and a pattern that is not finite shows as P0.
juce::String SeqSection::captionText(int set, double pattern, const std::string& role)
{
    static const char* words[] = {"Original", "Captured", "Build"};
    juce::String r = juce::String::fromUTF8(role.c_str()).toLowerCase();
    r = r == "chords" ? juce::String("Keys") : r.substring(0, 1).toUpperCase() + r.substring(1);
    const auto n = std::isfinite(pattern) ? static_cast<juce::int64>(std::trunc(pattern)) : 0;
    return juce::String(words[std::clamp(set, 0, 2)]) + " P" + juce::String(n) + " - " + r;
}

// The grid and the roll get the dirty flag, and the velocity view is repainted only when dirty.
// The chaos flag is read once and handed to both TWIST IT and the lens, so the two see the same
// value in one refresh.
void SeqSection::refresh(app::Tavrin& hub, bool dirty)
{
    setsGrid->refresh(hub, dirty);
    loopBar->refresh(hub);
    refreshSets(hub);
    refreshEvolveButton(hub);
    btn[Sync].setToggleState(hub.sets().followPlay(), juce::dontSendNotification);
    refreshMarker(hub);
    refreshTransport(hub);
    refreshTempo(hub);
    refreshEvolve(hub);
    refreshKey(hub);
    roll->refresh(hub, dirty);
    if (dirty)
        vel->repaint();
    refreshCaption(hub);
    refreshRollTools(hub);
    refreshFolds(hub);
    const bool active = hub.lens().chaosActive();
    refreshTwist(hub, active);
    refreshLens(hub, active);
}

void SeqSection::refreshSets(app::Tavrin& hub)
{
    // Only slots 0..3 exist, so any other activeSlot leaves the pills, the highlight and ACCEPT
    // BUILD as they were.
    if (hub.activeSlot < 0 || hub.activeSlot > 3)
        return;
    app::TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    const std::string src = hub.sets().tv8SetName(slot, "src");
    for (int i = 0; i < 3; ++i)
        btn[static_cast<std::size_t>(i)].setToggleState(src == kSetNames[i], juce::dontSendNotification);

    // The frame lies 2.5 px outside the shown set's pill on every side; a 40 x 20 pill gets a 45 x
    // 25 frame. The host repaints only when the frame or its colour changes.
    const int shown = setIndex(hub.sets().tv8SetName(slot, "view"));
    if (setsHost != nullptr) {
        const auto r = btn[static_cast<std::size_t>(shown)].getBounds().toFloat();
        const juce::Rectangle<float> frame(r.getX() - 2.5f, r.getY() - 2.5f, std::max(0.0f, r.getWidth() + 5),
                                           std::max(0.0f, r.getHeight() + 5));
        const juce::Colour c = colourOfSet(shown).brighter(0.2f);
        if (frame != setsHost->highlight || c != setsHost->highlightColour) {
            setsHost->highlight = frame;
            setsHost->highlightColour = c;
            setsHost->repaint();
        }
    }

    // ACCEPT BUILD is enabled only when at least one BUILD pattern is filled. A slot without sets
    // leaves it disabled.
    bool buildFilled = false;
    if (slot.sets)
        for (const auto& p : slot.sets->build)
            buildFilled = buildFilled || hub.sets().tv8Filled(p.get());
    btn[AcceptBuild].setEnabled(buildFilled);
}

void SeqSection::refreshMarker(app::Tavrin& hub)
{
    // The marker is a 0-based step, 0..15, or -1 for none, and it shows only while REC is armed.
    // While running it follows the playhead, but only when the roll shows the playing sequence.
    // While stopped it follows the selected step of the edited sequence. Step 5 gives marker 4;
    // anything outside 0..15 gives -1.
    int marker = -1;
    if (hub.input().recArmed()) {
        double m = -1;
        const auto shown = hub.rollSeqPtr();
        if (hub.transport().seqRunning()) {
            if (shown && hub.rollViewNum() == hub.transport().engineState()->playback.currentSequenceNumber)
                m = hub.transport().activeStepAtPlayhead(*shown) - 1;
        } else if (hub.editingSeq == hub.rollViewNum()) {
            m = hub.selectedStep - 1;
        }
        if (m >= 0 && m <= 15)
            marker = static_cast<int>(m);
    }
    if (marker == stepMarker)
        return;
    stepMarker = marker;
    // Repaints only the strip that holds the marker, not the whole section.
    repaint(22, rollTop + 40, 816, 13);
}

void SeqSection::refreshCaption(app::Tavrin& hub)
{
    if (hub.activeSlot < 0 || hub.activeSlot > 3)
        return;
    app::TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    // A read-only view takes the Captured word and colour (1). BUILD counts (2) only when it is
    // both the source and the view; every other case is Original (0).
    int set = 0;
    if (hub.readOnlyView())
        set = 1;
    else if (hub.sets().tv8SetName(slot, "src") == "build" && hub.sets().tv8SetName(slot, "view") == "build")
        set = 2;
    const juce::Colour c = colourOfSet(set);
    if (caption.findColour(juce::Label::textColourId) != c)
        caption.setColour(juce::Label::textColourId, c);
    setText(caption, captionText(set, hub.rollViewNum(), slot.name));
}

} // namespace tv8::gui
