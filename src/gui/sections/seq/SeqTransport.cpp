// The sequencer section's transport, recording and pattern controls: the set pills, ACCEPT
// BUILD, SYNC, PLAY, BACK, NEXT, REC, OVERDUB, QUANT, VEL, TEMPO, the clock division, KEY,
// NOTE OFFSET and APPLY. Handlers run one hub operation through Ctx::act; refreshTransport
// runs inside the section's refresh with the hub locked.
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/core/Conductor.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "gui/base/AudioOutput.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/widgets/Layout.h"

namespace tv8::gui {

namespace {

// The item whose id is the whole part of v, or no item (0) for a value the box does not
// list or that is not a number.
int itemFor(const juce::ComboBox& box, double v, int offset)
{
    // Values that are not finite or lie beyond 1e6 give 0 before the int cast, so the cast stays
    // in range. With offset 1, key root 0 gives id 1 ("C"). With offset 0, a clock division of 6
    // gives id 6 ("1/16") and 5 gives 0.
    if (!std::isfinite(v) || std::abs(v) > 1e6)
        return 0;
    const int id = static_cast<int>(v) + offset;
    return box.indexOfItemId(id) >= 0 ? id : 0;
}

void showItem(Select& s, int id)
{
    // Calls show only when the selection differs, so an unchanged box is not touched.
    if (s.getSelectedId() != id)
        s.show(id);
}

// The edited pattern of the active slot's shown list, or null.
model::Pattern* editedPattern(app::Tavrin& hub)
{
    // editingSeq must be a whole number within 1..row.size(). For example, 3 gives row[2], while
    // 0, 2.5 or a NaN all fail the test and give null.
    if (hub.activeSlot < 0 || hub.activeSlot > 3)
        return nullptr;
    model::PatternRow& row = hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    const double n = hub.editingSeq;
    if (!(n >= 1 && n <= static_cast<double>(row.size()) && n == std::floor(n)))
        return nullptr;
    return row[static_cast<std::size_t>(n) - 1].get();
}

} // namespace

juce::String SeqSection::offsetText(double offset)
{
    // Whole part, truncated toward zero, with a plus sign only when positive: 2.9 gives "+2", -3.4
    // gives "-3", 0 gives "0", and a value that is not finite gives "0".
    if (!std::isfinite(offset))
        return "0";
    const auto whole = static_cast<juce::int64>(std::trunc(offset));
    return whole > 0 ? "+" + juce::String(whole) : juce::String(whole);
}

void SeqSection::bumpNoteOffset(int d)
{
    ctx.act([d](app::Tavrin& hub) { hub.edit().bumpField("noteOffset", d); });
}

void SeqSection::wireTransport()
{
    // Each pill's handler keeps its own copy of the set name, so the inner act lambda reads that
    // copy and not the loop variable.
    for (int i = 0; i < 3; ++i) {
        const std::string name = kSetNames[i];
        btn[static_cast<std::size_t>(i)].setTooltip("Play and show " + btn[static_cast<std::size_t>(i)].getName());
        btn[static_cast<std::size_t>(i)].onClick = [this, name] {
            ctx.act([&name](app::Tavrin& hub) { hub.sets().setLabelClick(name); });
        };
    }
    btn[AcceptBuild].onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.sets().acceptClick(); }); };
    btn[Sync].setTooltip("The piano roll follows the playing pattern");
    btn[Sync].onClick = [this] {
        ctx.act([](app::Tavrin& hub) { hub.conductor().syncClick(); });
    };
    btn[Play].onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.conductor().seqPlayClick(); }); };
    btn[Back].onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.resetSequencer(); }); };
    btn[Next].setTooltip("Chain: go on to the next pattern");
    btn[Next].onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.selection().toggleChain(); }); };
    btn[Rec].onClick = [this] {
        // The lock is read inside the act, under the hub lock, together with the click it guards.
        // REC is skipped while the lock holds.
        bool locked = false;
        ctx.act([&locked](app::Tavrin& hub) {
            locked = hub.sets().recLocked();
            if (!locked)
                hub.sets().seqRecClick();
        });
        // After the lock is released: the bubble runs its own timer.
        if (locked)
            showRecLockedBubble(btn[Rec]);
    };
    btn[Overdub].onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.input().toggleRecMode(); }); };
    btn[Quant].onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.input().toggleQuantize(); }); };
    btn[Vel].onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.input().toggleVelocityMode(); }); };

    // The item ids are the very values passed to setClockDiv, so refreshTempo finds the item from
    // clockDiv with an offset of 0.
    for (const auto& [text, id] : {std::pair{"1/4", 24}, {"1/8", 12}, {"1/16", 6}, {"1/32", 3}, {"1/8 T", 8}, {"1/16 T", 4}})
        division.addItem(text, id);
    division.onPick = [this](int id) { ctx.act([id](app::Tavrin& hub) { hub.tempo().setClockDiv(id); }); };
    // Item ids start at 1, so the pick handlers subtract 1 to get the 0-based root or scale, and
    // refreshKey adds it back through itemFor's offset of 1.
    keyRoot.setItems({"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}, 1);
    keyScale.setItems({"Chromatic", "Major", "Nat. Minor", "Harm. Minor", "Whole Tone", "Pentatonic", "Diminished"}, 1);
    keyRoot.setTooltip("KEY: the root of the project's scale");
    keyScale.setTooltip("KEY: the scale of the whole project -- a grid: the roll puts a new or moved note only on "
                        "it. What is written plays as written (red: off the KEY; SCALE TO GRID puts it on). "
                        "Chromatic: free.");
    // Each pick reads the other half of the key from the hub, so changing the root keeps the scale
    // and changing the scale keeps the root.
    keyRoot.onPick = [this](int id) { ctx.act([id](app::Tavrin& hub) { hub.edit().setKey(id - 1, hub.edit().keyScale()); }); };
    keyScale.onPick = [this](int id) { ctx.act([id](app::Tavrin& hub) { hub.edit().setKey(hub.edit().keyRoot(), id - 1); }); };

    apply.setTooltip("APPLY: move the pattern's notes by NOTE OFFSET for good and set NOTE OFFSET back to 0");
    apply.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.edit().applyNoteOffset(); }); };
}

void SeqSection::refreshTransport(app::Tavrin& hub)
{
    // Toggle states are set without notification, so mirroring never fires onClick. Texts and
    // tooltips are compared first and set only on change.
    const bool playing = hub.transport().seqRunning();
    btn[Play].setToggleState(playing, juce::dontSendNotification);
    const juce::String play = playing ? "STOP" : "PLAY";
    if (btn[Play].getButtonText() != play)
        btn[Play].setButtonText(play);
    // The PLAY tooltip is empty while the audio output runs and otherwise warns that there is
    // none.
    const juce::String playTip = audioOutputRunning(ctx.devices) ? juce::String() : juce::String(kNoAudioOutput);
    if (btn[Play].getTooltip() != playTip)
        btn[Play].setTooltip(playTip);

    btn[Rec].setToggleState(hub.input().recArmed(), juce::dontSendNotification);
    const bool locked = hub.sets().recLocked();
    // A locked REC is only dimmed, not disabled, so a click still reaches the handler, which then
    // shows the bubble.
    btn[Rec].setAlpha(locked ? 0.45f : 1.0f);
    const juce::String recTip = locked ? "REC records into ORIGINAL: click Original first" : "REC: record into ORIGINAL";
    if (btn[Rec].getTooltip() != recTip)
        btn[Rec].setTooltip(recTip);

    // The OVERDUB button is toggled on in replace mode, and its text names the current mode.
    const bool replace = hub.input().recMode() == "replace";
    btn[Overdub].setToggleState(replace, juce::dontSendNotification);
    const juce::String mode = replace ? "Replace" : "Overdub";
    if (btn[Overdub].getButtonText() != mode)
        btn[Overdub].setButtonText(mode);
    btn[Quant].setToggleState(hub.input().recQuantize(), juce::dontSendNotification);
    btn[Vel].setToggleState(hub.input().velocityMode(), juce::dontSendNotification);
    btn[Next].setToggleState(hub.selection().nextChain(), juce::dontSendNotification);
}

void SeqSection::refreshTempo(app::Tavrin& hub)
{
    tempo->refresh(hub);
    showItem(division, itemFor(division, hub.tempo().clockDiv(), 0));
}

void SeqSection::refreshKey(app::Tavrin& hub)
{
    showItem(keyRoot, itemFor(keyRoot, hub.edit().keyRoot(), 1));
    showItem(keyScale, itemFor(keyScale, hub.edit().keyScale(), 1));

    // The offset and APPLY follow the edited pattern, or read 0 when there is none. APPLY is
    // enabled only for a finite, non-zero offset on a pattern that has at least one note.
    const model::Pattern* p = editedPattern(hub);
    const double off = p ? p->part.noteOffset : 0;
    const juce::String t = offsetText(off);
    if (noteOffset.text != t) {
        noteOffset.text = t;
        noteOffset.repaint();
    }
    apply.setEnabled(p != nullptr && std::isfinite(off) && off != 0 && !p->part.notes.empty());
}

} // namespace tv8::gui
