// The piano roll: geometry, the snapshot and when it is rebuilt, scrolling, paint probes,
// hit test and cursor, the mouse and key gestures checked on the hub, and notes with bad
// numbers from a file.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "app/base/PatternNotes.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "gui/Display.h"
#include "gui/look/Palette.h"
#include "gui/sections/roll/RollView.h"
#include "model/LensUndo.h"

using namespace tv8::gui;
using tv8::model::Note;

namespace {

// NaN marks "no value" in the case tables below (no note, no move) and, together with kInf, gives
// notes bad numbers in the last tests.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Blending rounds each channel; one or two steps apart is the same colour.
bool close(juce::Colour a, juce::Colour b)
{
    // Each channel is compared on its own in the 0..255 range, so a blend that rounds one way in
    // the renderer and the other way in the test still matches.
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2;
}

// Members are built in declaration order, so rig and its ctx exist before the RollView that is
// built from rig.ctx.
struct RollRig {
    tv8test::GuiRig rig;
    RollView roll{rig.ctx};

    // Height 228 holds 19 rows of 12 px. The width is fixed at 816, which the geometry test turns
    // into a step width of (816 - 34) / 16 = 48.875.
    explicit RollRig(int height = 228)
    {
        roll.setBounds(0, 0, 816, height);
        // Dirty is true so the first snapshot is built from the hub at once, before any test reads
        // notes, top or pixels.
        refresh(true);
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    tv8::model::Pattern& shown() { return hub().rollSeq(); }
    void refresh(bool dirty)
    {
        // The roll reads hub state during refresh. Each hub access in these tests holds the same
        // mutex, as the view would while the engine runs.
        std::lock_guard lock(hub().mutex);
        roll.refresh(hub(), dirty);
    }
    std::shared_ptr<Note> add(double s, double l, double p, double v = 1)
    {
        std::lock_guard lock(hub().mutex);
        // The fields after s, l, p and v are zero or false. The shared pointer is returned so a
        // test can later change the stored note in place.
        auto n = std::make_shared<Note>(Note{s, l, p, v, 0, false, false});
        tv8::app::tv8PutNote(shown(), n);
        return n;
    }
    // The centre of step position t on pitch row p.
    juce::Point<float> at(double t, double p) const
    {
        // The grid begins at x = 34 and each pitch row is 12 px high, with the centre 6 px down.
        // For example, with top 74 and p 70 the row is 4, so y is 54.
        return {static_cast<float>(34 + t * roll.stepWidth()), static_cast<float>((roll.top - p) * 12 + 6)};
    }
    void click(juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The press carries the button modifiers and the release carries none, as a real mouse-up
        // does.
        roll.mouseDown(tv8test::mouseEvent(roll, p, p, 1, false, mods));
        roll.mouseUp(tv8test::mouseEvent(roll, p, p, 1, false, juce::ModifierKeys()));
    }
    // This is the undo depth of the shown pattern's xf. It reads 0 while the pattern has none, so
    // "no gesture" and "no xf yet" look the same.
    std::size_t steps() { return shown().xf ? shown().xf->undo.size() : 0; }
    // Each call renders the whole roll again, so a test that probes many pixels takes one snapshot
    // and reads from that.
    juce::Colour pixel(int x, int y) { return tv8test::snapshot(roll).getPixelAt(x, y); }
};

// The refusal bubbles on the desktop; each stays 2.6 s unless closed.
std::vector<juce::BubbleMessageComponent*> bubbles()
{
    std::vector<juce::BubbleMessageComponent*> found;
    // The bubbles are top-level desktop components rather than children of the roll, so they are
    // found by walking the desktop.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* b = dynamic_cast<juce::BubbleMessageComponent*>(desktop.getComponent(i)))
            found.push_back(b);
    return found;
}

// So that no other test counts them.
void closeBubbles()
{
    for (auto* b : bubbles())
        delete b;
}

} // namespace

// Rows are floor(height / 12), and bound is 12 + rows - 1. So 19 rows give 30, 15 rows (188 / 12)
// give 26, and one row (20 px) gives 12. Bound is the lowest top that keeps the bottom row at
// pitch 12.
TEST(RollView, GeometryRowsAndBounds)
{
    RollRig r;
    EXPECT_EQ(r.roll.stepWidth(), 48.875);
    EXPECT_EQ(r.roll.rows(), 19);
    EXPECT_EQ(r.roll.bound(), 30);
    r.roll.setSize(816, 188);
    EXPECT_EQ(r.roll.rows(), 15);
    EXPECT_EQ(r.roll.bound(), 26);
    r.roll.setSize(816, 20);
    EXPECT_EQ(r.roll.bound(), 12) << "one row";
    r.roll.setSize(816, 228);
    r.roll.top = 74;
    EXPECT_EQ(r.roll.pitchAt(0), 74);
    // A y of 25 falls in row 2 (25 / 12), so the pitch is 74 - 2 = 72. The next two checks show
    // pitchAt clamps to the 12..96 range for points far above or below the roll.
    EXPECT_EQ(r.roll.pitchAt(25), 72);
    EXPECT_EQ(r.roll.pitchAt(-500), 96);
    EXPECT_EQ(r.roll.pitchAt(5000), 12);
    // stepAt inverts the x used by at(), returning fractional steps unrounded.
    EXPECT_EQ(r.roll.stepAt(34 + 48.875 * 2.5), 2.5);
}

TEST(RollView, ANewSlotOrPatternScrollsToItsHighestNote)
{
    struct Case {
        const char* name;
        double pitch; // NaN: no note
        int top;
    };
    // The top becomes the highest note + 4, clamped to the range [bound, 96]. So 90 gives 94, 95
    // gives 96, and notes 10 and 20 would give 24 but are held at 30. An empty pattern starts at
    // 66.
    const Case cases[] = {{"an empty pattern", kNaN, 66}, {"highest note 90", 90, 94}, {"note 95", 95, 96},
                          {"a low note keeps the bottom at 12", 20, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RollRig r;
        // Starting at 80, away from every expected result, makes any scroll visible.
        r.roll.top = 80;
        {
            std::lock_guard lock(r.hub().mutex);
            if (!std::isnan(c.pitch)) {
                r.hub().edit().putNote(0, 2, Note{0, 1, c.pitch - 10, 1, 0, false, false});
                // This note is the highest of the two; the other sits ten pitches lower, so the
                // low case puts one note below 12.
                r.hub().edit().putNote(0, 2, Note{2, 1, c.pitch, 1, 0, false, false});
            }
            // Showing a pattern other than the one shown before is the event that scrolls. The
            // second refresh below, of the same pattern, keeps the user's top even though dirty is
            // true.
            r.hub().editingSeq = 2;
        }
        r.refresh(true);
        EXPECT_EQ(r.roll.top, c.top);
        r.roll.top = 80;
        r.refresh(true);
        EXPECT_EQ(r.roll.top, 80) << "the same pattern again does not scroll";
    }
}

TEST(RollView, ANoteEnteredOrMovedOutOfSightScrollsTheLeastThatShowsIt)
{
    // The roll starts empty at top 66: 19 rows show pitches 48..66. A note at 60 is there.
    struct Case {
        const char* name;
        std::vector<double> added;
        double moveTo; // the note at 60 moves to this pitch; NaN: it stays
        int top;
    };
    // With 19 rows, a note below the view becomes the bottom row: 40 + 18 = 58, and 36 + 18 = 54
    // covers 36 and 44. A note above becomes the top row. When 20 and 70 cannot share a view, 70
    // wins because it is 4 above the top against 28 below.
    const Case cases[] = {
        {"typed below the view: it becomes the bottom row", {40}, kNaN, 58},
        {"above the view: it becomes the top row", {80}, kNaN, 80},
        {"in view: no scroll", {50, 66}, kNaN, 66},
        {"two below: both shown", {36, 44}, kNaN, 54},
        {"moved out of sight by a tool", {}, 90, 90},
        {"too far apart for one view: the nearer one", {20, 70}, kNaN, 70},
        {"below pitch 12: as low as the roll goes", {5}, kNaN, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RollRig r;
        // This note sits inside the starting view of 48..66, so on its own it causes no scroll.
        const auto kept = r.add(0, 1, 60);
        r.refresh(true);
        ASSERT_EQ(r.roll.top, 66);
        for (const double p : c.added)
            r.add(4, 1, p);
        if (!std::isnan(c.moveTo)) {
            std::lock_guard lock(r.hub().mutex);
            // The pitch changes on the stored object, as a tool does, rather than through a new
            // note.
            kept->p = c.moveTo;
        }
        r.refresh(true);
        EXPECT_EQ(r.roll.top, c.top);
    }

    // The same pitch and start again (another note object, as UNDO puts back) is no news; a
    // note that only changes length or velocity neither.
    RollRig r;
    r.add(0, 1, 60);
    const auto moved = r.add(2, 1, 62);
    r.refresh(true);
    r.roll.top = 80;
    {
        std::lock_guard lock(r.hub().mutex);
        auto& notes = r.shown().part.notes;
        // A copy of the note is a new object with the same start and pitch, which is how UNDO puts
        // notes back. The roll must not treat it as news.
        notes[0] = std::make_shared<Note>(*notes[0]);
        moved->l = 3;
        moved->v = 0.2;
    }
    r.refresh(true);
    EXPECT_EQ(r.roll.top, 80) << "nothing new, the user's scroll stays";

    // While the hand drags in the roll the view holds still, and after it too.
    r.roll.dragging = true;
    r.add(6, 1, 40);
    r.refresh(true);
    EXPECT_EQ(r.roll.top, 80);
    r.roll.dragging = false;
    r.refresh(true);
    EXPECT_EQ(r.roll.top, 80);
}

TEST(RollView, TheWheelMovesTheTopByTwoWithinItsBounds)
{
    RollRig r;
    // Each wheel event moves the top by 2 whatever the size of the delta. The sign comes from
    // deltaY, flipped when isReversed is set.
    auto wheel = [&](float dy, bool reversed) {
        juce::MouseWheelDetails d{};
        d.deltaY = dy;
        d.isReversed = reversed;
        r.roll.mouseWheelMove(tv8test::mouseEvent(r.roll, {100, 50}, {100, 50}, 0, false), d);
    };
    r.roll.top = 66;
    wheel(0.5f, false);
    EXPECT_EQ(r.roll.top, 68);
    wheel(0.5f, true);
    EXPECT_EQ(r.roll.top, 66);
    for (int i = 0; i < 50; ++i)
        wheel(1, false);
    // Fifty moves of 2 would pass 96, so the top clamps there. Going down it clamps at the bound
    // of 30.
    EXPECT_EQ(r.roll.top, 96);
    for (int i = 0; i < 50; ++i)
        wheel(-1, false);
    EXPECT_EQ(r.roll.top, 30) << "19 rows keep the bottom row at 12";
}

TEST(RollView, RefreshKeepsTheSnapshotUntilSomethingChanges)
{
    RollRig r;
    const auto a = r.add(0, 2, 61);
    r.refresh(true);
    ASSERT_EQ(r.roll.notes.size(), 1u);
    r.roll.setVisible(true);
    int repaints = 0;
    // The counter stands in as the cached image and counts the repaints the roll asks for. The
    // roll must be visible, or no repaint reaches it.
    r.roll.setCachedComponentImage(new tv8test::RepaintCounter(r.roll, repaints));
    repaints = 0; // installing it repaints

    // Same lens, same count, no dirty: the snapshot stays even though a note moved.
    a->s = 4;
    r.refresh(false);
    EXPECT_EQ(r.roll.notes[0].note.s, 0);
    EXPECT_EQ(repaints, 0);

    // Only a playhead change repaints.
    {
        std::lock_guard lock(r.hub().mutex);
        {
            tv8::seq::EngineState es;
            es.running = true;
            // The playhead column is the engine step index minus one: index 3 gives column 2 (and
            // index 6 later gives 5).
            es.playback.currentStepIndex = 3;
            r.hub().transport().putEngineState(es);
        }
    }
    r.refresh(false);
    EXPECT_EQ(r.roll.playhead, 2);
    // Exactly one repaint shows that a playhead move repaints without rebuilding the notes.
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(r.roll.notes[0].note.s, 0);

    // Dirty rebuilds: drawPitch is the pitch the scale gives, held follows the selection,
    // thinned follows DENSITY.
    {
        std::lock_guard lock(r.hub().mutex);
        r.shown().part.scale = 1; // C major snaps 61 down
        r.hub().edit().setRollNote(a);
    }
    r.refresh(true);
    EXPECT_EQ(r.roll.notes[0].note.s, 4);
    EXPECT_EQ(r.roll.notes[0].drawPitch, 60);
    EXPECT_TRUE(r.roll.notes[0].held);
    EXPECT_EQ(r.roll.notes[0].src, a);

    // A lens change rebuilds without dirty.
    {
        std::lock_guard lock(r.hub().mutex);
        // Density 0 changes the pattern's lens, so the refresh rebuilds even with dirty false.
        tv8::seq::xfOf(r.shown()).density = 0;
    }
    r.refresh(false);
    EXPECT_TRUE(r.roll.notes[0].thinned);
    // repaints is declared after r, so it is destroyed first. Detaching the counter here keeps it
    // from outliving the int it writes to.
    r.roll.setCachedComponentImage(nullptr);
}

TEST(RollView, PaintsRowsKeyWashCLinesAndNames)
{
    RollRig r;
    // Row k spans y 12k to 12k + 11. The +5 probes read the row band, +11 reads the C line on its
    // last pixel, and x 33 is the column just left of the grid at 34.
    r.roll.top = 74; // row k holds pitch 74 - k: 72 (C) is row 2, 73 (C#) row 1
    r.refresh(false);
    EXPECT_EQ(r.pixel(400, 1 * 12 + 5), juce::Colour(0xffcdcdcd)) << "black-key band";
    EXPECT_EQ(r.pixel(400, 2 * 12 + 5), juce::Colour(0xffe2e2e2)) << "white-key band";
    EXPECT_EQ(r.pixel(400, 2 * 12 + 11), juce::Colour(0xffa9a9a9)) << "the C line";
    EXPECT_EQ(r.pixel(33, 2 * 12 + 5), juce::Colour(0xffd9d9d9)) << "between key and grid";
    EXPECT_TRUE(tv8test::anyInk(tv8test::snapshot(r.roll), {2, 2 * 12, 28, 12}, juce::Colour(0xfff7f7f7)))
        << "C5 is named on its key";

    // C major: C# gets the grey cover, C the white wash.
    {
        std::lock_guard lock(r.hub().mutex);
        // Once the key is set, rows off the key get a grey cover at alpha 0.3 and rows on it a
        // white wash at 0.35, both over the band colour.
        r.hub().edit().setKey(0, 1);
    }
    r.refresh(true);
    const auto img = tv8test::snapshot(r.roll);
    EXPECT_TRUE(close(img.getPixelAt(400, 1 * 12 + 5),
                      juce::Colour(0xffcdcdcd).overlaidWith(juce::Colour(0xff8a8f99).withAlpha(0.3f))));
    EXPECT_TRUE(close(img.getPixelAt(400, 2 * 12 + 5),
                      juce::Colour(0xffe2e2e2).overlaidWith(juce::Colours::white.withAlpha(0.35f))));
}

TEST(RollView, PaintsNotesInTheSetColourWithRingsTicksAndHeld)
{
    RollRig r;
    r.roll.top = 74;
    const auto plain = r.add(0, 2, 72, 1);
    const auto fresh = r.add(4, 2, 70, 0);
    fresh->_fresh = true;
    const auto ratchet = r.add(8, 3, 67, 1);
    ratchet->r = 3;
    r.refresh(true);
    const auto img = tv8test::snapshot(r.roll);
    // y(p) is the row centre used by at(). Note boxes start at 34 + s * sw + 1 and are l * sw - 2
    // wide, so 1 px is inset on each side.
    const auto y = [&](double p) { return static_cast<int>((r.roll.top - p) * 12 + 6); };
    const double sw = r.roll.stepWidth();
    // x 83 lies inside the plain note, which spans steps 0..2.
    EXPECT_EQ(img.getPixelAt(34 + 1 * 49, y(72)), pal().accent) << "ORIGINAL colour at full velocity";
    EXPECT_TRUE(close(img.getPixelAt(static_cast<int>(34 + 5 * sw + 10), y(70)),
                      juce::Colour(0xffcdcdcd).overlaidWith(juce::Colour(0xffff9f1c).withAlpha(0.45f))))
        << "fresh, velocity 0";
    // Two white ticks at one and two thirds of the ratchet note.
    const double x0 = 34 + 8 * sw + 1;
    const double width = 3 * sw - 2;
    for (int j = 1; j <= 2; ++j) {
        // The ticks sit at one and two thirds of the box width (3 ratchets). The half-width probe
        // below falls between them and reads plain accent.
        const int tx = static_cast<int>(x0 + j * width / 3);
        EXPECT_EQ(img.getPixelAt(tx, y(67)).getBrightness() > pal().accent.getBrightness(), true) << j;
    }
    EXPECT_EQ(img.getPixelAt(static_cast<int>(x0 + width / 2), y(67)), pal().accent);

    // Off the KEY: the red ring; held: the dark ring.
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().edit().setKey(0, 5); // C pentatonic: 72 (C) is on it, 70 (A#) is not
        r.hub().edit().setRollNote(plain);
    }
    r.refresh(true);
    const auto keyed = tv8test::snapshot(r.roll);
    // This is the top edge of the box for pitch 70. Three pixels above it lies outside the box,
    // where only the ring can be.
    const int noteTop = (r.roll.top - 70) * 12 + 1;
    EXPECT_TRUE(close(keyed.getPixelAt(static_cast<int>(34 + 5 * sw + 10), noteTop - 3), juce::Colour(0xffe53935)))
        << "red ring";
    // The held note is probed on its own top edge. The ring there reads bluer than red, unlike the
    // red off-key ring.
    const juce::Colour held = keyed.getPixelAt(static_cast<int>(34 + 1 * sw + 10), (r.roll.top - 72) * 12 + 1);
    EXPECT_GT(held.getBlue(), held.getRed()) << "held ring";
    const int onKeyTop = (r.roll.top - 67) * 12 + 1;
    // 67 (G) is on C pentatonic, so the same probe above it finds no red.
    EXPECT_FALSE(close(keyed.getPixelAt(static_cast<int>(34 + 9 * sw + 10), onKeyTop - 3), juce::Colour(0xffe53935)))
        << "no ring on the KEY";
}

TEST(RollView, ShadesColumnsOutsideThePatternAndDrawsThePlayheadOnlyWhilePlayingIt)
{
    RollRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        // A pattern of length 8 that starts at 13 covers steps 13..16 and then wraps to 1..4. Only
        // steps 5..12 should be shaded.
        r.shown().start = 13;
        r.shown().length = 8;
    }
    r.refresh(true);
    auto img = tv8test::snapshot(r.roll);
    // Steps here are 1-based, so step n is centred half a step left of 34 + n * sw.
    const auto mid = [&](int step) { return static_cast<int>(34 + (step - 0.5) * r.roll.stepWidth()); };
    const juce::Colour plain = img.getPixelAt(mid(1), 2 * 12 + 5);
    for (int step : {13, 14, 15, 16, 1, 2, 3, 4})
        EXPECT_EQ(img.getPixelAt(mid(step), 2 * 12 + 5), plain) << step;
    for (int step = 5; step <= 12; ++step)
        EXPECT_NE(img.getPixelAt(mid(step), 2 * 12 + 5), plain) << step;

    // The playhead band: only while the engine runs and the roll shows its pattern.
    {
        std::lock_guard lock(r.hub().mutex);
        r.shown().start = 1;
        r.shown().length = 16;
        {
            tv8::seq::EngineState es;
            // running is left false, so the index is set but the playhead stays at -1.
            es.playback.currentStepIndex = 6;
            r.hub().transport().putEngineState(es);
        }
    }
    r.refresh(true);
    EXPECT_EQ(r.roll.playhead, -1) << "stopped";
    {
        std::lock_guard lock(r.hub().mutex);
        {
            tv8::seq::EngineState es = *r.hub().transport().engineState();
            es.running = true;
            // The engine plays pattern 2 while, with follow-play off, the roll shows pattern 1.
            // The band is drawn only when the two agree.
            es.playback.currentSequenceNumber = 2;
            r.hub().transport().putEngineState(es);
        }
        r.hub().sets().setFollowPlay(false); // the roll shows pattern 1
    }
    r.refresh(true);
    EXPECT_EQ(r.roll.playhead, -1) << "another pattern plays";
    {
        std::lock_guard lock(r.hub().mutex);
        {
            tv8::seq::EngineState es = *r.hub().transport().engineState();
            es.playback.currentSequenceNumber = 1;
            r.hub().transport().putEngineState(es);
        }
    }
    r.refresh(true);
    // Index 6 gives column 5, whose band is the white row band with the accent at 0.22 over it,
    // probed at mid(6).
    EXPECT_EQ(r.roll.playhead, 5);
    img = tv8test::snapshot(r.roll);
    EXPECT_TRUE(close(img.getPixelAt(mid(6), 2 * 12 + 5),
                      juce::Colour(0xffe2e2e2).overlaidWith(pal().accent.withAlpha(0.22f))));
}

TEST(RollView, BannersForDivAndStaleCaptured)
{
    RollRig r;
    const juce::Rectangle<int> topRight{500, 0, 316, 20};
    const juce::Rectangle<int> bottomRight{400, 208, 416, 20};
    // A pixel with red above 0xb0 and blue below 0x40 counts as banner ink. The grey bands, white
    // washes and dark lines that surround the boxes do not pass this test.
    auto ink = [&](juce::Rectangle<int> box) {
        const auto img = tv8test::snapshot(r.roll);
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (img.getPixelAt(x, y).getRed() > 0xb0 && img.getPixelAt(x, y).getBlue() < 0x40)
                    return true;
        return false;
    };
    EXPECT_FALSE(ink(topRight));
    {
        std::lock_guard lock(r.hub().mutex);
        tv8::seq::xfOf(r.shown()).div = 2;
    }
    r.refresh(true);
    EXPECT_TRUE(r.roll.divOn);
    EXPECT_TRUE(ink(topRight));
    EXPECT_FALSE(ink(bottomRight));
    // No refresh follows. The banner reads stale when painting, so setting the field is enough.
    r.roll.stale = true; // what a CAPTURED pattern with kept hand work shows
    EXPECT_TRUE(ink(bottomRight));
}

TEST(RollView, HitTestResizeZoneAndCursor)
{
    RollRig r;
    r.roll.top = 74;
    const auto under = r.add(0, 4, 70);
    const auto over = r.add(2, 4, 70);
    // 0.24 * 48.875 is about 11.7 px.
    const auto narrow = r.add(8, 0.24, 66); // 11.7 px
    r.refresh(true);
    ASSERT_EQ(r.roll.notes.size(), 3u);
    EXPECT_EQ(r.roll.hitAt(r.at(1, 70)), 0);
    // At step 3 both notes overlap. The hit goes to index 1, the later one in the snapshot, which
    // is drawn last.
    EXPECT_EQ(r.roll.hitAt(r.at(3, 70)), 1) << "the later note is on top";
    EXPECT_EQ(r.roll.hitAt(r.at(7, 70)), -1);
    // The note over ends at step 6. Step 5.8 is about 9.8 px from that end and inside the zone;
    // 5.6 is about 19.5 px away and outside it.
    EXPECT_TRUE(r.roll.inResizeZone(1, r.at(5.8, 70)));
    EXPECT_FALSE(r.roll.inResizeZone(1, r.at(5.6, 70)));
    EXPECT_EQ(r.roll.hitAt(r.at(8.1, 66)), 2);
    EXPECT_FALSE(r.roll.inResizeZone(2, r.at(8.1, 66))) << "12 px or narrower never resizes";
    (void)under;
    (void)over;
    (void)narrow;

    struct Case {
        const char* name;
        juce::Point<float> p;
        juce::MouseCursor::StandardCursorType cursor;
    };
    const Case cases[] = {
        {"key strip", {10, r.at(1, 70).y}, juce::MouseCursor::NormalCursor},
        {"nothing", r.at(12, 70), juce::MouseCursor::NormalCursor},
        {"resize zone", r.at(5.8, 70), juce::MouseCursor::LeftRightResizeCursor},
        {"on a note", r.at(3, 70), juce::MouseCursor::DraggingHandCursor},
    };
    for (const Case& c : cases) {
        r.roll.mouseMove(tv8test::mouseEvent(r.roll, c.p, c.p, 0, false, {}));
        EXPECT_EQ(r.roll.getMouseCursor(), juce::MouseCursor(c.cursor)) << c.name;
    }
    // divOn is set straight on the view, without a refresh, and the next move already shows the
    // normal cursor over a note.
    r.roll.divOn = true;
    r.roll.mouseMove(tv8test::mouseEvent(r.roll, r.at(3, 70), r.at(3, 70), 0, false, {}));
    EXPECT_EQ(r.roll.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor)) << "DIV locks notes";
}

TEST(RollView, PressesInTheKeyStripAndRightClicks)
{
    RollRig r;
    r.roll.top = 74;
    const auto a = r.add(0, 2, 70);
    r.refresh(true);
    {
        std::lock_guard lock(r.hub().mutex);
        // REC is armed, so the grid would draw. The key strip still adds no note and no undo step.
        r.hub().input().putRecArmed(true);
    }
    r.click({10, r.at(0, 70).y});
    EXPECT_EQ(r.shown().part.notes.size(), 1u) << "the key strip only auditions";
    EXPECT_EQ(r.steps(), 0u);

    r.click(r.at(10, 60), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(r.shown().part.notes.size(), 1u) << "a right click on empty grid does nothing";
    // A right click removes the note on its press, with no drag or confirm.
    r.click(r.at(1, 70), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(r.shown().part.notes.empty()) << "a right click deletes at once";
    (void)a;
}

TEST(RollView, DrawMoveAndStretchAreOneGestureEach)
{
    RollRig r;
    r.roll.top = 74;
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().input().putRecArmed(true);
        // New notes would be 2 steps long, but the drag below overrides that and sets the length.
        r.hub().edit().setNewNoteLen(2);
    }
    tv8test::Gesture draw(r.roll);
    draw.press(r.at(3.4, 70));
    draw.drag(r.at(6.2, 70)); // stretches the new note to end after step 6
    draw.release(r.at(6.2, 70));
    ASSERT_EQ(r.shown().part.notes.size(), 1u);
    const auto n = r.shown().part.notes[0];
    // The press at 3.4 lands on step 3. Dragging to 6.2 makes the note end after step 6, so its
    // length is 6 - 3 + 1 = 4.
    EXPECT_EQ(n->s, 3);
    EXPECT_EQ(n->p, 70);
    EXPECT_EQ(n->l, 4);
    // Drawing and stretching together leave one undo step, not one per drag event.
    EXPECT_EQ(r.steps(), 1u);

    r.refresh(true);
    tv8test::Gesture move(r.roll);
    // The press at step 4 lands inside the note, which spans steps 3..7, so it moves the note
    // rather than drawing.
    move.press(r.at(4, 70));
    move.drag(r.at(6, 68)); // two steps right, two rows down
    move.release(r.at(6, 68));
    EXPECT_EQ(n->s, 5);
    EXPECT_EQ(n->p, 68);
    EXPECT_EQ(r.steps(), 2u);
    ASSERT_TRUE(tv8::seq::xfUndo(r.shown())) << "one step takes the whole move back";
    EXPECT_EQ(r.shown().part.notes[0]->s, 3);
    EXPECT_EQ(r.shown().part.notes[0]->p, 70);
}

TEST(RollView, OriginalWithoutRecDrawsNothingAndDoubleClickAndDeleteRemove)
{
    TV8_NEEDS_DISPLAY("the press in an empty cell shows a bubble");
    RollRig r;
    r.roll.top = 74;
    const auto a = r.add(0, 2, 70);
    const auto b = r.add(4, 2, 66);
    r.refresh(true);
    tv8test::Gesture empty(r.roll);
    empty.press(r.at(10, 60));
    // In the test rig REC is not armed, so nothing is drawn. The press still sets dragging, so the
    // roll does not scroll until release.
    EXPECT_TRUE(r.roll.dragging) << "the press still counts until its release";
    empty.drag(r.at(12, 58));
    empty.release(r.at(12, 58));
    closeBubbles(); // the press explains itself (a test of its own)
    EXPECT_EQ(r.shown().part.notes.size(), 2u);
    EXPECT_EQ(r.steps(), 0u);

    tv8test::doubleClick(r.roll, r.at(1, 70));
    ASSERT_EQ(r.shown().part.notes.size(), 1u);
    EXPECT_EQ(r.shown().part.notes[0], b);
    (void)a;

    // Delete is consumed even with no note selected, so the key does not pass on to other
    // handlers.
    EXPECT_TRUE(r.roll.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey))) << "consumed with nothing selected";
    EXPECT_EQ(r.shown().part.notes.size(), 1u);
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().edit().setRollNote(b);
    }
    EXPECT_TRUE(r.roll.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_TRUE(r.shown().part.notes.empty());
    EXPECT_FALSE(r.roll.keyPressed(juce::KeyPress('a')));
    // Shift+Delete and other keys return false, so their owners still get them.
    EXPECT_FALSE(r.roll.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST(RollView, AClickThatMayNotDrawSaysWhyAndChangesNothingElse)
{
    TV8_NEEDS_DISPLAY("the bubble");
    struct Case {
        const char* name;
        bool rec;
        double t, pitch;
        bool says;
        std::size_t notesAfter;
    };
    const Case cases[] = {
        {"REC off, an empty cell", false, 10, 60, true, 1},
        {"REC off, on a note: it moves, nothing to say", false, 1, 70, false, 1},
        {"REC off, the key strip auditions", false, -0.5, 60, false, 1},
        {"REC on, an empty cell draws", true, 10, 60, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RollRig r;
        r.roll.top = 74;
        r.add(0, 2, 70);
        {
            std::lock_guard lock(r.hub().mutex);
            r.hub().input().putRecArmed(c.rec);
        }
        r.refresh(true);
        closeBubbles();
        tv8test::Gesture g(r.roll);
        g.press(r.at(c.t, c.pitch));
        // The bubbles are read between press and release, since the press alone shows the message.
        const auto shown = bubbles();
        // The key strip press at t = -0.5 lands at x of about 9.6, left of the grid, so it does
        // not set dragging.
        EXPECT_EQ(r.roll.dragging, c.t >= 0) << "the press counts as before";
        g.release(r.at(c.t, c.pitch));
        EXPECT_EQ(r.shown().part.notes.size(), c.notesAfter);
        ASSERT_EQ(shown.size(), c.says ? 1u : 0u);
        for (auto* b : shown)
            EXPECT_EQ(b->getTitle(), RollView::kRecOffText);
        closeBubbles();
    }
}

TEST(RollView, NotesWithBadNumbersAreNeitherDrawnNorHit)
{
    RollRig r;
    r.roll.top = 74;
    {
        std::lock_guard lock(r.hub().mutex);
        auto& notes = r.shown().part.notes;
        // These five notes each carry one bad number in start, length or pitch. The two pushed
        // after them keep a drawable start, length and pitch but carry NaN, 1e9 or infinity in
        // their other fields.
        for (const Note& n : {Note{kNaN, 1, 70, 1, 0, false, false}, Note{0, kInf, 70, 1, 0, false, false},
                              Note{0, 1, 1e300, 1, 0, false, false}, Note{1e300, 1, 70, 1, 0, false, false},
                              Note{0, 1, kNaN, 1, 0, false, false}})
            notes.push_back(std::make_shared<Note>(n));
        notes.push_back(std::make_shared<Note>(Note{4, 4, 70, kNaN, 1e9, false, false}));
        notes.push_back(std::make_shared<Note>(Note{10, 2, 70, 1, kInf, false, false}));
        r.shown().part.usesNotes = true;
    }
    // With viewKey cleared, the refresh scrolls as for a newly shown pattern. The highest drawable
    // pitch, 70, gives 70 + 4 = 74, while a 1e300 pitch would have pushed the top to 96.
    r.roll.viewKey.clear();
    r.refresh(true);
    EXPECT_EQ(r.roll.top, 74) << "scrolled by the drawable notes only";
    EXPECT_EQ(r.roll.hitAt(r.at(0.5, 70)), -1);
    // Index 5 has NaN in one field and 1e9 in another, yet it is still hit. Only notes whose box
    // cannot be placed are skipped.
    EXPECT_EQ(r.roll.hitAt(r.at(5, 70)), 5);
    const auto img = tv8test::snapshot(r.roll); // must finish: ticks are bounded by the width
    EXPECT_EQ(img.getPixelAt(static_cast<int>(34 + 0.5 * r.roll.stepWidth()), (r.roll.top - 70) * 12 + 6),
              juce::Colour(0xffcdcdcd))
        << "nothing drawn at step 0";
}

TEST(RollView, OnCapturedOneUndoTakesBackAWholeDrawAndDrag)
{
    RollRig r;
    r.roll.top = 74;
    {
        std::lock_guard lock(r.hub().mutex);
        auto& slot = r.hub().slots[0];
        r.hub().sets().tv8Sets(slot);
        // This switches the roll to the captured view. tv8Filled below marks the captured pattern
        // as already filled, so drawing edits it directly.
        r.hub().sets().setView("cap");
        r.hub().edit().putNote(0, 1, Note{0, 1, 60, 1, 0, false, false}); // ORIGINAL, not shown
        r.shown().tv8Filled = true;
    }
    r.refresh(true);
    tv8test::Gesture draw(r.roll);
    draw.press(r.at(2, 70));
    draw.drag(r.at(5.5, 70));
    draw.drag(r.at(7.5, 70));
    draw.release(r.at(7.5, 70));
    ASSERT_EQ(r.shown().part.notes.size(), 1u);
    // The drag ends at 7.5 from a start at 2, so the note covers steps 2..7 and has length 6. The
    // two drags only stretch the one drawn note.
    EXPECT_EQ(r.shown().part.notes[0]->l, 6);
    {
        std::lock_guard lock(r.hub().mutex);
        // One undo click must remove both the draw and the stretch, leaving the captured pattern
        // empty.
        r.hub().twistUndoClick();
    }
    EXPECT_TRUE(r.shown().part.notes.empty());
}
