// The sequencer section's piano-roll toolbar (Focus, CLEAR, SCALE TO GRID, the note lengths)
// and the TRANSFORM lens controls (DIV, RATCHET, the lens seed, MEM 1-6). Handlers run one
// hub operation through Ctx::act, except Focus, which moves only the roll's view; the
// refresh functions run inside the section's refresh with the hub locked.
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/seq/SeqSection.h"

namespace tv8::gui {

namespace {

// Index i matches lengths[i], both when a length is set and when it is lit in refreshRollTools.
constexpr double kLengths[] = {0.25, 0.5, 1, 2, 4, 8};

void setText(juce::Label& l, const juce::String& t)
{
    if (l.getText() != t)
        l.setText(t, juce::dontSendNotification);
}

} // namespace

int SeqSection::focusTop(const std::vector<int>& pitches, int height)
{
    if (pitches.empty())
        return -1;
    // Starting from 96 and 12 means the span always reaches at least pitch 12 and at most pitch
    // 96.
    int lo = 96, hi = 12;
    for (int p : pitches) {
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    const int rows = std::max(1, height / 12);
    // For example, pitches 60 and 67 in a 240 px roll give 20 rows and (60 + 67 + 1) / 2 + 10 =
    // 74.
    const int top = (lo + hi + 1) / 2 + rows / 2;
    // rows + 11 is the lowest top that keeps pitch 12 on the bottom row: a single note at 5 with
    // 20 rows gives 19, which is raised to 31. The result never goes above 96. An empty list gives
    // -1.
    return top < rows + 11 ? rows + 11 : std::min(top, 96);
}

void SeqSection::focusRoll()
{
    std::vector<int> pitches;
    // Reads the roll's snapshot, not the hub. Pitches that are not finite are skipped, and the
    // rest are clamped before the int cast.
    for (const auto& n : roll->notes)
        if (std::isfinite(n.note.p))
            pitches.push_back(static_cast<int>(std::trunc(std::clamp(n.note.p, -1e6, 1e6))));
    const int top = focusTop(pitches, roll->getHeight());
    if (top < 0)
        return;
    // Moves only the view: nothing is sent to the hub.
    roll->top = top;
    roll->repaint();
}

void SeqSection::wireRollTools()
{
    focus.setTooltip("F: centre the view on this pattern's notes");
    focus.onClick = [this] { focusRoll(); };
    clear.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.edit().rollClear(); }); };
    scaleToGrid.setTooltip("SCALE TO GRID: the notes of this pattern off the KEY (red) onto it -- the nearest, a "
                           "tie the way the line goes. Right after: UNDO SCALE takes it back.");
    scaleToGrid.onClick = [this] {
        ctx.act([](app::Tavrin& hub) {
            // The same button undoes a fit while undo is possible and fits otherwise.
            if (hub.edit().rollFitUndoable())
                hub.edit().rollFitUndo();
            else
                hub.edit().rollFitKey();
        });
    };
    const char* fractions[] = {"1/4", "1/2"};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const double v = kLengths[i];
        // Only the first two lengths are fractions, so only they get the fraction tooltip.
        lengths[i].setTooltip(i < 2 ? juce::String("Length of a newly drawn note: ") + fractions[i] +
                                          " step (it starts on that grid inside a step)"
                                    : juce::String("Length of a newly drawn note, in steps"));
        lengths[i].onClick = [this, v] { ctx.act([v](app::Tavrin& hub) { hub.edit().setNewNoteLen(v); }); };
    }

    for (std::size_t d = 0; d < divs.size(); ++d) {
        // The DIV buttons cut into 2, 3 and so on, counting from index 0.
        const int n = static_cast<int>(d) + 2;
        divs[d].setTooltip("DIV " + juce::String(n) + ": cut every note in " + juce::String(n) + " (UNDO takes it back)");
        divs[d].onClick = [this, n] { ctx.act([n](app::Tavrin& hub) { hub.lens().xfDivClick(n); }); };
    }
    for (std::size_t r = 0; r < ratchets.size(); ++r) {
        const int n = static_cast<int>(r) + 1;
        ratchets[r].onClick = [this, n] { ctx.act([n](app::Tavrin& hub) { hub.lens().xfRatchetClick(n); }); };
    }
    lensSeed.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.lens().xfReseedClick(); }); };
    for (std::size_t m = 0; m < mems.size(); ++m) {
        mems[m].setTooltip("MEM: an empty one, click: store what plays (the notes + TRANSFORM, whichever tool made "
                           "them). A stored one, click: recall it (UNDO takes it back); hold: listen while held. "
                           "Shift+click: overwrite.");
        // onStateChange also fires on hover changes; memChanged acts only when the down state
        // flips.
        mems[m].onStateChange = [this, m] { memChanged(static_cast<int>(m)); };
    }
}

void SeqSection::memChanged(int i)
{
    Btn& b = mems[static_cast<std::size_t>(i)];
    const bool down = b.isDown();
    // memDown holds the last down state seen, so one press sends exactly one press and one release
    // to the hub.
    if (down == memDown[static_cast<std::size_t>(i)])
        return;
    memDown[static_cast<std::size_t>(i)] = down;
    if (down) {
        // Shift is read at press time, so it chooses between overwriting and recalling.
        const bool shift = shiftDown();
        ctx.act([i, shift](app::Tavrin& hub) { hub.lens().xfDumpPress(i, shift); });
    } else {
        // JUCE leaves a button released over it in its "over" state; released elsewhere, or
        // dragged off while held, it goes back to normal.
        const bool outside = b.getState() != juce::Button::buttonOver;
        ctx.act([outside](app::Tavrin& hub) { hub.lens().xfDumpRelease(outside); });
    }
}

void SeqSection::refreshRollTools(app::Tavrin& hub)
{
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i].setToggleState(hub.edit().newNoteLen() == kLengths[i], juce::dontSendNotification);
    clear.setEnabled(true);

    const bool undoable = hub.edit().rollFitUndoable();
    const int off = hub.edit().rollOffKey();
    // The button shows while the KEY is on, or while an undo is still possible after the key is
    // turned off.
    scaleToGrid.setVisible(hub.edit().keyOn() || undoable);
    // For example, three notes off the key give "SCALE TO GRID (3)".
    const juce::String t = undoable ? juce::String("UNDO SCALE")
                           : off == 0 ? juce::String("SCALE TO GRID")
                                      : "SCALE TO GRID (" + juce::String(off) + ")";
    if (scaleToGrid.getButtonText() != t)
        scaleToGrid.setButtonText(t);
    scaleToGrid.setEnabled(undoable || off > 0);
    // Lit only while there are notes to fit and no undo is pending.
    scaleToGrid.setToggleState(!undoable && off > 0, juce::dontSendNotification);
}

void SeqSection::refreshLens(app::Tavrin& hub, bool active)
{
    const auto p = hub.rollSeqPtr();
    // With no sequence or no transform, lens is null: no DIV is lit, no MEM is lit, and the seed
    // shows as 1.
    const model::Xf* lens = p && p->xf ? &*p->xf : nullptr;
    for (std::size_t d = 0; d < divs.size(); ++d) {
        // DIV n is lit only when the lens div equals n exactly.
        divs[d].setToggleState(lens != nullptr && lens->div == static_cast<double>(d + 2), juce::dontSendNotification);
        divs[d].setEnabled(active);
    }
    for (std::size_t r = 0; r < ratchets.size(); ++r) {
        const double n = static_cast<double>(r + 1);
        // RATCHET n is lit only when every note's r, with r <= 1 counted as 1, equals n. For
        // example, notes with r of 0 and 1 light RATCHET 1. An empty pattern lights none.
        bool all = p != nullptr && !p->part.notes.empty();
        if (all)
            for (const auto& note : p->part.notes)
                all = all && (note->r <= 1 ? 1.0 : note->r) == n;
        ratchets[r].setToggleState(all, juce::dontSendNotification);
        ratchets[r].setEnabled(active);
    }
    lensSeed.setEnabled(active);
    const double s = lens ? lens->seed : 1;
    setText(lensSeedLabel, juce::String(static_cast<juce::int64>(std::isfinite(s) ? std::trunc(std::clamp(s, -1e15, 1e15)) : 0)));
    for (std::size_t m = 0; m < mems.size(); ++m) {
        // A MEM button is lit when its slot holds a stored state.
        mems[m].setToggleState(lens != nullptr && lens->dumps[m].has_value(), juce::dontSendNotification);
        mems[m].setEnabled(active);
    }
}

} // namespace tv8::gui
