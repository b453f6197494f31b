// The piano roll: snapshot, painting, hit test and the mouse and key gestures.
#include "gui/sections/roll/RollView.h"

#include <algorithm>
#include <cmath>

#include "app/base/NumberText.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/widgets/Layout.h"
#include "model/Json.h"
#include "model/ScriptNumber.h"
#include "model/StepRules.h"

namespace tv8::gui {

namespace {

constexpr int kKeyWidth = 32;
constexpr int kKeyHeight = 11;
// Pitches 12..96 are the range the roll scrolls over and pitchAt can return.
constexpr int kTopPitch = 96;
constexpr int kLowPitch = 12;
constexpr int kEmptyTop = 66;    // where an empty pattern scrolls to
constexpr int kScrollMargin = 4; // rows above the highest note
// The last 0.3 of a step at a note's end resizes it. Notes 12 px wide or less get no resize zone,
// so they can always be grabbed to move.
constexpr double kResizeZone = 0.3;
constexpr double kResizeMinPx = 12;
// Keeps press and drag positions inside the last step, below 16.
constexpr double kLastT = 15.999;
// Beyond this a number read from a file cannot be a place in a 16-step roll.
constexpr double kFar = 1e6;

bool isBlack(int c)
{
    // Pitch classes of the black keys, counting C as 0.
    return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
}

bool same(double a, double b)
{
    // NaN counts as equal to NaN, so a NaN lens value in refresh does not look like a change on
    // every call.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sane(double x)
{
    return std::isfinite(x) && std::fabs(x) < kFar;
}

// An alpha from a velocity that may be anything.
float alphaOf(double x)
{
    // A NaN velocity draws fully opaque; other values are clamped, so 1.4 draws as 1.
    return std::isnan(x) ? 1.0f : static_cast<float>(std::clamp(x, 0.0, 1.0));
}

} // namespace

const char* const RollView::kRecOffText = "REC is off: arm REC to draw notes here";

RollView::RollView(Ctx& context) : ctx(context)
{
    // Before the first refresh every row paints as in key.
    inScale.fill(true);
    setName("roll");
    setWantsKeyboardFocus(true);
}

// ------ Geometry

double RollView::stepWidth() const
{
    // The width right of the key strip, split into 16 steps: 640 px gives 40 px a step.
    return (getWidth() - kKeyStrip) * 0.0625;
}

int RollView::rows() const
{
    // At least one row, even when the view is shorter than a row.
    return std::max(1, getHeight() / kRow);
}

int RollView::bound() const
{
    // The lowest allowed top puts the bottom row at pitch 12. With 20 rows the top is 31, and the
    // bottom row shows 31 - 19 = 12. With fewer than 2 rows the top may go down to 12.
    return rows() >= 2 ? rows() + 11 : kLowPitch;
}

double RollView::pitchAt(double y) const
{
    // Rows count down from top: a y in the third row gives top - 2, kept within 12..96.
    return std::clamp(top - std::floor(y / kRow), double(kLowPitch), double(kTopPitch));
}

double RollView::stepAt(double x) const
{
    const double sw = stepWidth();
    // A zero or negative step width maps every x to step 0 instead of dividing by it.
    return sw > 0 ? (x - kKeyStrip) / sw : 0;
}

bool RollView::drawable(const N& n)
{
    return sane(n.note.s) && sane(n.note.l) && sane(n.drawPitch);
}

int RollView::hitAt(juce::Point<float> p) const
{
    const double pitch = pitchAt(p.y);
    const double t = stepAt(p.x);
    // Searches from last to first, so where notes overlap the one painted on top wins. A note
    // covers its start step but not its end.
    for (int i = static_cast<int>(notes.size()) - 1; i >= 0; --i) {
        const N& n = notes[static_cast<std::size_t>(i)];
        if (drawable(n) && std::floor(n.drawPitch) == pitch && n.note.s <= t && t < n.note.s + n.note.l)
            return i;
    }
    return -1;
}

bool RollView::inResizeZone(int index, juce::Point<float> p) const
{
    if (index < 0 || index >= static_cast<int>(notes.size()))
        return false;
    const model::Note& n = notes[static_cast<std::size_t>(index)].note;
    // For a note at s 4 with l 2, the zone is stepAt above 5.7, and only if the note is wider than
    // 12 px.
    return stepAt(p.x) > n.s + n.l - kResizeZone && n.l * stepWidth() > kResizeMinPx;
}

void RollView::setTop(int t)
{
    top = std::clamp(t, bound(), kTopPitch);
}

// ------ Refresh

void RollView::refresh(app::Tavrin& hub, bool dirty)
{
    const auto pattern = hub.rollSeqPtr();
    double ph = -1;
    // The playhead shows only while the sequencer runs and the roll shows the sequence being
    // played. The minus 1 turns it into a zero-based column, and -1 means no playhead.
    if (pattern && hub.transport().seqRunning() && hub.rollViewNum() == hub.transport().engineState()->playback.currentSequenceNumber)
        ph = hub.transport().activeStepAtPlayhead(*pattern) - 1;
    const bool playheadMoved = !same(ph, playhead);
    playhead = ph;

    const model::Xf* lens = pattern && pattern->xf ? &*pattern->xf : nullptr;
    const double density = lens ? lens->density : 100;
    const double seed = lens ? lens->seed : 1;
    const double div = lens ? lens->div : 0;
    const std::size_t count = pattern ? pattern->part.notes.size() : 0;
    // The fast path rebuilds nothing when not dirty and lens and note count are unchanged. The
    // emptiness check catches the first fill, when notes is still empty. Then only a moved
    // playhead repaints.
    if (!dirty && same(density, lensDensity) && same(seed, lensSeed) && same(div, lensDiv) && count == noteCount &&
        notes.empty() == (count == 0)) {
        if (playheadMoved)
            repaint();
        return;
    }

    lensDensity = density;
    lensSeed = seed;
    lensDiv = div;
    noteCount = count;
    // Captured before notes is cleared and sorted, so revealNewNotes can match old notes by binary
    // search.
    std::vector<std::pair<double, double>> before; // (row pitch, start) of every drawn note
    for (const N& n : notes)
        if (drawable(n))
            before.emplace_back(std::floor(n.drawPitch), n.note.s);
    std::sort(before.begin(), before.end());
    notes.clear();
    if (pattern) {
        for (const auto& r : hub.edit().rollShown())
            notes.push_back({r.note, r.source, hub.edit().inKey(*pattern, r.note.p), r.source && r.source == hub.edit().rollNote(),
                             r.muted});
        start = pattern->start;
        length = pattern->length;
    }

    std::array<bool, 12> scale;
    const std::vector<double> pcs = pattern ? hub.edit().keyPcsOf(*pattern) : std::vector<double>{};
    // No key pitch classes means all twelve are in key. Only whole classes 0..11 count; any other
    // value is ignored.
    scale.fill(pcs.empty());
    for (const double pc : pcs)
        if (pc >= 0 && pc < 12 && std::floor(pc) == pc)
            scale[static_cast<std::size_t>(pc)] = true;
    inScale = scale;

    divOn = hub.edit().rollDivOn();
    const double shownNum = hub.rollViewNum();
    bool isStale = false;
    // Only a read-only view of a whole sequence number 1..16 can be stale; paint shows the banner
    // then.
    if (hub.readOnlyView() && shownNum >= 1 && shownNum <= 16 && std::floor(shownNum) == shownNum)
        isStale = hub.sets().formStatus()[static_cast<std::size_t>(shownNum) - 1] == 2;
    stale = isStale;

    const std::string set = hub.sets().tv8SetName(hub.slots[static_cast<std::size_t>(hub.activeSlot)], "view");
    // Picks the colour set for notes: cap 1, build 2, anything else 0.
    viewRow = set == "cap" ? 1 : set == "build" ? 2 : 0;

    const std::string key = std::to_string(hub.activeSlot) + ":" + json::jsNumber(hub.editingSeq);
    // A new slot or sequence jumps the view: top goes to the highest note plus 4, so a highest
    // note of 60 gives top 64. An empty pattern gives 66.
    if (key != viewKey) {
        viewKey = key;
        double g = -1;
        for (const N& n : notes)
            if (drawable(n))
                g = std::max(g, std::floor(n.drawPitch) + kScrollMargin);
        if (g < 0)
            g = kEmptyTop;
        setTop(static_cast<int>(std::clamp(g, double(bound()), double(kTopPitch))));
    } else if (!dragging) {
        // A note entered or moved out of sight (REC, the keyboard, MIDI, the tools, paste) would
        // look lost: scroll the least that shows it. Not during a drag, where the hand leads.
        revealNewNotes(std::move(before));
    }
    repaint();
}

void RollView::revealNewNotes(std::vector<std::pair<double, double>> before)
{
    std::vector<double> fresh;
    for (const N& n : notes) {
        if (!drawable(n))
            continue;
        const std::pair<double, double> at{std::floor(n.drawPitch), n.note.s};
        const auto match = std::lower_bound(before.begin(), before.end(), at);
        // Old and new notes are matched as a multiset of (row, start) pairs. Each unmatched new
        // note counts as fresh.
        if (match != before.end() && *match == at)
            before.erase(match); // each old note accounts for one new one
        else
            fresh.push_back(at.first);
    }
    if (fresh.empty())
        return;
    const auto [lo, hi] = std::minmax_element(fresh.begin(), fresh.end());
    const int span = rows() - 1;
    // The tops that show pitch q are q .. q + span; take the one nearest the current top.
    auto nearest = [this, span](double q) { return std::clamp(double(top), q, q + span); };
    double t = top;
    if (*hi - *lo <= span) {
        // With span 19, fresh notes at 40 and 50 and top 70, this gives clamp(70, 50, 59) = 59,
        // which shows 40..59.
        t = std::clamp(double(top), *hi, *lo + span); // all of them
    } else {
        // Too far apart for one view: the least scroll that shows one of them.
        t = nearest(fresh.front());
        for (const double q : fresh)
            if (std::fabs(nearest(q) - top) < std::fabs(t - top))
                t = nearest(q);
    }
    setTop(static_cast<int>(t));
}

// ------ Paint

void RollView::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const double sw = stepWidth();
    const int rowCount = rows();
    // When every class is in key the in-key wash is skipped, so a pattern with no key shows plain
    // bands.
    const bool allTwelve = std::all_of(inScale.begin(), inScale.end(), [](bool b) { return b; });
    g.fillAll(col::roll::back);

    for (int k = 0; k < rowCount; ++k) {
        const int n = top - k;
        // Rows below pitch 12 are left as background.
        if (n < kLowPitch)
            break;
        const int c = n % 12;
        const int y = k * kRow;
        const bool black = isBlack(c);
        g.setColour(black ? col::roll::bandBlack : col::roll::bandWhite);
        g.fillRect(kKeyStrip, y, w - kKeyStrip, kRow);
        if (!inScale[static_cast<std::size_t>(c)]) {
            g.setColour(col::roll::offKey.withAlpha(0.3f));
            g.fillRect(kKeyStrip, y, w - kKeyStrip, kRow);
        } else if (!allTwelve) {
            g.setColour(col::roll::keyWash.withAlpha(0.35f));
            g.fillRect(kKeyStrip, y, w - kKeyStrip, kRow);
        }
        if (c == 0) {
            g.setColour(col::roll::line);
            g.fillRect(kKeyStrip, y + 11, w - kKeyStrip, 1);
        }
        g.setColour(black ? col::roll::keyBlack : col::roll::keyWhite);
        g.fillRect(0, y, kKeyWidth, kKeyHeight);
        if (!inScale[static_cast<std::size_t>(c)]) {
            g.setColour(col::roll::offKey.withAlpha(0.3f));
            g.fillRect(0, y, kKeyWidth, kKeyHeight);
        }
        if (c == 0) {
            g.setColour(col::roll::keyText);
            g.setFont(monoFont(9, false));
            g.drawText(app::noteName(n), 2, y, 28, kRow, juce::Justification::centredRight, false);
        }
    }

    // The pattern's steps wrap at 16; after 16 of them every column is covered.
    std::array<bool, 16> inside{};
    if (length > 0)
        for (int k = 0; k < 16 && k < length; ++k) {
            const double step = seq::toGlobalStep(start, k);
            if (step >= 1 && step <= 16 && std::floor(step) == step)
                inside[static_cast<std::size_t>(step) - 1] = true;
        }
    for (int i = 0; i < 16; ++i) {
        const float x = static_cast<float>(kKeyStrip + i * sw);
        g.setColour(i % 4 == 0 ? col::roll::line : col::roll::lineSoft);
        g.fillRect(x, 0.0f, 1.0f, float(h));
        if (!inside[static_cast<std::size_t>(i)]) {
            g.setColour(col::roll::outside.withAlpha(0.18f));
            g.fillRect(x, 0.0f, float(sw), float(h));
        }
    }

    if (playhead >= 0 && playhead < 16) {
        g.setColour(pal().accent.withAlpha(0.22f));
        g.fillRect(float(kKeyStrip + playhead * sw), 0.0f, float(sw), float(h));
    }

    for (const N& n : notes) {
        if (!drawable(n))
            continue;
        // Notes whose row falls above or below the view are skipped.
        const double row = top - n.drawPitch;
        if (!(row >= 0 && row < rowCount))
            continue;
        const float x = static_cast<float>(kKeyStrip + n.note.s * sw + 1);
        const float y = static_cast<float>(row * kRow + 1);
        const float width = static_cast<float>(n.note.l * sw - 2);
        // Velocity 0 draws at 0.45 alpha and velocity 1 at full.
        const float a = alphaOf(n.note.v * 0.55 + 0.45);
        const juce::Colour colour = n.note._fresh ? col::roll::fresh : colourOfSet(viewRow);
        if (n.thinned) {
            juce::Path outline;
            outline.addRoundedRectangle(x + 0.5f, y + 0.5f, std::max(width - 1, 0.0f), 9.0f, 2.5f);
            juce::Path dashed;
            const float dash[] = {3.0f, 2.0f};
            juce::PathStrokeType(1.0f).createDashedStroke(dashed, outline, dash, 2);
            g.setColour(col::roll::thinned.withAlpha(a * 0.85f));
            g.fillPath(dashed);
        } else {
            g.setColour(colour.withAlpha(a));
            g.fillRoundedRectangle(x, y, width, 10.0f, 2.5f);
        }
        // Taking the remainder twice makes the class non-negative, so pitch -1 gives 11. A
        // fractional class is never on key and gets the red ring.
        const double pc = model::jsRem(model::jsRem(n.drawPitch, 12) + 12, 12);
        const bool onKey = std::floor(pc) == pc && inScale[static_cast<std::size_t>(pc)];
        if (!onKey) {
            g.setColour(col::roll::noteRim.withAlpha(0.85f));
            g.drawRoundedRectangle(x - 0.5f, y - 0.5f, std::max(width + 1, 0.0f), 11.0f, 3.0f, 1.2f);
            g.setColour(col::roll::ringRed);
            g.drawRoundedRectangle(x - 2, y - 2, std::max(width + 4, 0.0f), 14.0f, 3.5f, 2.0f);
        }
        if (n.held) {
            g.setColour(col::roll::held);
            g.drawRoundedRectangle(x, y, width, 10.0f, 2.5f, 1.6f);
        }
        if (n.note.r >= 2) {
            // At most one tick per 2 px: a ratchet count from a file can be anything.
            const double ticks = std::min(n.note.r - 1, std::floor(width / 2.0));
            g.setColour(col::roll::ratchetTick.withAlpha(0.7f));
            for (int j = 1; j <= ticks; ++j)
                g.fillRect(static_cast<float>(x + j * width / n.note.r), y + 2, 1.0f, 6.0f);
        }
    }

    const auto area = getLocalBounds().reduced(8, 4);
    g.setColour(col::roll::banner);
    g.setFont(labelFont(10.5f, true));
    if (divOn)
        g.drawText("DIV on: notes locked (VEL works)  -  DIV off to edit", area, juce::Justification::topRight, true);
    if (stale)
        g.drawText("ORIGINAL changed: your TWIST IT edits here are kept  -  CAPTURE takes the new ORIGINAL", area,
                   juce::Justification::bottomRight, true);
}

// ------ Mouse and keys

void RollView::mouseMove(const juce::MouseEvent& e)
{
    // Over the key strip no note is hit. With DIV on, the cursor never offers a move or resize.
    const int hit = e.position.x < kKeyStrip + 1 ? -1 : hitAt(e.position);
    if (hit < 0 || divOn)
        setMouseCursor(juce::MouseCursor::NormalCursor);
    else if (inResizeZone(hit, e.position))
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void RollView::mouseDown(const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const double pitch = pitchAt(e.position.y);
    // A press on the key strip auditions that row's pitch and starts no drag.
    if (e.position.x < kKeyStrip) {
        ctx.act([&](app::Tavrin& hub) { hub.edit().rollAudition(pitch); });
        return;
    }
    const int hit = hitAt(e.position);
    const auto src = hit >= 0 ? notes[static_cast<std::size_t>(hit)].src : nullptr;
    // A right-click or Ctrl-click deletes the note under the pointer; on empty space it does
    // nothing.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown()) {
        if (src)
            ctx.act([&](app::Tavrin& hub) { hub.edit().rollDeleteNote(src); });
        return;
    }
    // The press point is kept so each drag sends the total movement since the press, not an
    // increment.
    pressX = e.getPosition().x;
    pressY = e.getPosition().y;
    pressT = std::clamp(stepAt(e.position.x), 0.0, kLastT);
    const bool resize = inResizeZone(hit, e.position);
    bool refused = false;
    ctx.act([&](app::Tavrin& hub) {
        if (hub.edit().rollMouseMay() == 1) {
            // ORIGINAL shown and REC off: only a move of an existing note.
            if (src)
                hub.edit().rollPress(pressT, pitch, src, false);
            refused = !src;
        } else {
            hub.edit().rollPress(pressT, pitch, src, src && resize);
        }
    });
    dragging = true;
    // A click that draws nothing says why, after the lock is released.
    if (refused)
        showLockedBubble(*this, kRecOffText, juce::Rectangle<int>(e.getPosition(), e.getPosition()).expanded(2));
}

void RollView::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const double sw = stepWidth();
    const double dt = sw > 0 ? (e.getPosition().x - pressX) / sw : 0;
    // Rows are measured downward, so dragging down gives a positive dp. The absolute step for
    // sizing is sent alongside.
    const double dp = double(e.getPosition().y - pressY) / kRow;
    const double t = std::clamp(stepAt(e.position.x), 0.0, kLastT);
    ctx.act([&](app::Tavrin& hub) {
        hub.edit().rollMoveBy(dt, dp);
        hub.edit().rollSizeTo(t);
    });
}

void RollView::mouseUp(const juce::MouseEvent&)
{
    if (!dragging)
        return;
    dragging = false;
    // The release ends the gesture in the hub as well as here.
    ctx.act([](app::Tavrin& hub) { hub.edit().rollRelease(); });
}

void RollView::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int hit = hitAt(e.position);
    // A double-click on the key strip, or on empty space, deletes nothing.
    if (hit < 0 || e.position.x < kKeyStrip)
        return;
    const auto src = notes[static_cast<std::size_t>(hit)].src;
    ctx.act([&](app::Tavrin& hub) { hub.edit().rollDeleteNote(src); });
}

void RollView::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    // Each wheel event scrolls two rows, upward for a positive delta, honouring a reversed wheel.
    setTop(top + (delta > 0 ? 2 : -2));
    repaint();
}

bool RollView::keyPressed(const juce::KeyPress& key)
{
    const bool del = key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey;
    // Only a bare Delete or Backspace is handled. Other keys return false and go on to other
    // components.
    if (!del || key.getModifiers().isAnyModifierKeyDown())
        return false;
    ctx.act([](app::Tavrin& hub) {
        if (hub.edit().rollNote())
            hub.edit().rollDeleteNote(hub.edit().rollNote());
    });
    // The key is consumed even when no note is current.
    return true;
}

} // namespace tv8::gui
