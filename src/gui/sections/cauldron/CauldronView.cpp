// The MAGIC CAULDRON panel: its pictures, hit tests, the press that throws an ingredient in
// by a click or a drop on the pot, the chips that take one out, and the four buttons.
#include "gui/sections/cauldron/CauldronView.h"

#include <algorithm>
#include <array>

#include "Tv8Panels.h"
#include "app/base/Tavrin.h"
#include "app/cauldron/Cauldron.h"
#include "app/lens/Lens.h"
#include "app/twist/Twist.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"

namespace tv8::gui {

namespace {

// kPot is both the pot picture's box and the drop target. kPotGlow is kPot grown by 4 px on every
// side (318 - 4 = 314, 160 + 8 = 168), and kPotAnimation is kPot grown by 2 px.
const juce::Rectangle<int> kPot{318, 8, 160, 131};
const juce::Rectangle<int> kPotGlow{314, 4, 168, 139};
const juce::Rectangle<int> kPotAnimation{316, 6, 164, 135};
const juce::Rectangle<int> kTextLine{12, 126, 298, 14};
// chipAt accepts rows 88 to 111 inclusive, which is the 24 px height that chipRect gives every
// chip.
constexpr int kChipTop = 88;
constexpr int kChipBottom = 111;
// A press on an ingredient that moves less than this many pixels stays a click and throws the
// ingredient in wherever it is released.
constexpr int kDragStart = 6;

// Pot first, then the sixteen ingredients; decoded once and kept for the program's life.
const std::array<juce::Image, 17>& pictures()
{
    // The static local is built on the first call only, under the language's guarantee of a single
    // initialisation. A resource that is missing becomes a null image, and drawFitted skips null
    // images.
    static const std::array<juce::Image, 17> images = [] {
        std::array<juce::Image, 17> out;
        auto decode = [](const char* name) {
            int size = 0;
            const char* data = Tv8Panels::getNamedResource(name, size);
            return data != nullptr ? juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size)) : juce::Image();
        };
        out[0] = decode("Pot_png");
        for (int i = 1; i <= 16; ++i)
            out[static_cast<std::size_t>(i)] =
                decode(("Ingredient_" + juce::String(i).paddedLeft('0', 2) + "_png").toRawUTF8());
        return out;
    }();
    return images;
}

const juce::Image& ingredientPicture(int n)
{
    // Clamps to 0..15 and then skips slot 0, the pot: n = -1 gives slot 1, and n = 20 gives slot
    // 16.
    return pictures()[static_cast<std::size_t>(std::clamp(n, 0, 15) + 1)];
}

void drawFitted(juce::Graphics& g, const juce::Image& img, juce::Rectangle<float> into)
{
    // An invalid image draws nothing. centred scales the picture to fit inside the box, keeping
    // its aspect ratio, and centres it.
    if (img.isValid())
        g.drawImage(img, into, juce::RectanglePlacement::centred);
}

} // namespace

CauldronView::CauldronView(Ctx& context) : ctx(&context)
{
    setName("cauldron");
    // A table of the four buttons, so that the loop below wires each one the same way. Each button
    // runs its Cauldron member through a member-function pointer.
    const struct {
        Btn& b;
        Pic pic;
        const char* tip;
        void (app::Cauldron::*action)();
    } buttons[] = {
        {stir, Pic::Stir, "STIR: another take of the same mix", &app::Cauldron::cauldronStir},
        {empty, Pic::Empty, "EMPTY: take everything out -- the pattern as it was before the mix", &app::Cauldron::cauldronEmpty},
        {keep, Pic::CauldronKeep, "KEEP: the dish stays; the cauldron is empty and the next mix works on it",
         &app::Cauldron::cauldronKeep},
        {undo, Pic::CauldronUndo, "UNDO: the last TWIST IT step back (the same UNDO as TWIST IT's)", &app::Cauldron::cauldronUndo},
    };
    for (const auto& b : buttons) {
        setPicture(b.b, b.pic);
        b.b.setTooltip(b.tip);
        // The click only queues the cauldron operation on the hub through ctx->act. The panel's
        // own pot and report change at the next refresh.
        b.b.onClick = [this, action = b.action] { ctx->act([action](app::Tavrin& hub) { (hub.cauldron().*action)(); }); };
        // Buttons start disabled until the first refresh sets them from the hub's state.
        b.b.setEnabled(false);
        addAndMakeVisible(b.b);
    }
}

CauldronView::~CauldronView()
{
    // Stops the timer before the members go away, so timerCallback cannot run during destruction.
    stopTimer();
}

void CauldronView::resized()
{
    stir.setBounds(768, 17, 61, 20);
    empty.setBounds(768, 46, 61, 20);
    keep.setBounds(768, 74, 61, 20);
    undo.setBounds(768, 103, 61, 20);
}

// ------ Refresh

void CauldronView::refresh(app::Tavrin& hub)
{
    // The sync comes first, so the pot and the report read next match the pattern that is shown.
    hub.cauldron().cauldronSync();
    const juce::String msg(hub.cauldron().report());
    // The comparison is made before the copies are overwritten. Without it, the panel could not
    // repaint only on ticks where the list or the text really changed.
    const bool changed = hub.cauldron().pot() != pot || msg != report;
    pot = hub.cauldron().pot();
    report = msg;

    stir.setEnabled(!pot.empty());
    empty.setEnabled(!pot.empty());
    bool pending = false;
    // shown may be null. KEEP lights if the shown sequence has a live chaos state while the lens's
    // chaos is active, or if TWIST says it can keep.
    if (hub.lens().chaosActive()) {
        const auto shown = hub.rollSeqPtr();
        pending = shown && shown->chaos && shown->chaos->live;
    }
    keep.setEnabled(pending || hub.twist().chaosCanKeep());
    undo.setEnabled(hub.twistCanUndo());
    if (changed)
        repaint();
    // The timer runs only while there is something to animate, which changes with the pot. It
    // therefore has to be re-checked after every refresh.
    updateTimer();
}

void CauldronView::throwIn(int n)
{
    // n is captured by value. The ingredient arrives in pot only when refresh copies the hub's
    // list again.
    ctx->act([n](app::Tavrin& hub) { hub.cauldron().cauldronAdd(n); });
}

// ------ Timer

void CauldronView::updateTimer()
{
    // The timer runs at 20 Hz only while the panel is showing and either the pot holds something
    // or an ingredient is being pressed.
    const bool wanted = isShowing() && (!pot.empty() || pressing);
    if (wanted && !isTimerRunning())
        startTimerHz(20);
    else if (!wanted && isTimerRunning())
        stopTimer();
}

void CauldronView::visibilityChanged()
{
    updateTimer();
}

void CauldronView::timerCallback()
{
    // The phase grows by 0.35 a tick, which is 7 per second at 20 Hz. Only the pot's area is
    // repainted, and updateTimer stops the ticks once they are no longer wanted.
    phase += 0.35;
    repaint(kPotAnimation);
    updateTimer();
}

// ------ Hit tests

juce::Rectangle<int> CauldronView::ingredientRect(int n)
{
    // Ingredients 0..7 form a 4 by 2 block at x 90, and 8..15 a second block at x 526, with a
    // pitch of 46 by 62. For example, n = 13 gives k = 5, x = 526 + 46 = 572 and y = 10 + 62 = 72.
    const int k = n < 8 ? n : n - 8;
    const int x = n < 8 ? 90 : 526;
    return {x + 46 * (k % 4), 10 + 62 * (k / 4), 44, 56};
}

juce::Rectangle<int> CauldronView::chipRect(int j)
{
    // Chips run left to right in pot order from x 332 at a 27 px pitch, so j = 2 spans x 386..409.
    return {332 + 27 * j, kChipTop, 24, 24};
}

int CauldronView::ingredientAt(juce::Point<int> p) const
{
    // The pitch exceeds the size in both directions, so the rectangles never overlap and the first
    // match is the only one.
    for (int n = 0; n < 16; ++n)
        if (ingredientRect(n).contains(p))
            return n;
    return -1;
}

int CauldronView::chipAt(juce::Point<int> p) const
{
    // Uses the same spans as chipRect, [332 + 27j, 356 + 27j), so the 3 px gaps between chips, and
    // any place past the last chip, hit nothing.
    if (pot.empty() || p.y < kChipTop || p.y > kChipBottom)
        return -1;
    for (int j = 0; j < static_cast<int>(pot.size()); ++j)
        if (p.x >= 332 + 27 * j && p.x < 356 + 27 * j)
            return j;
    return -1;
}

// ------ Mouse

void CauldronView::mouseMove(const juce::MouseEvent& e)
{
    // Repaints the whole panel, because hover both enlarges a picture and changes the text line.
    const int h = ingredientAt(e.getPosition());
    if (h != hover) {
        hover = h;
        repaint();
    }
}

void CauldronView::mouseExit(const juce::MouseEvent&)
{
    if (hover != -1) {
        hover = -1;
        repaint();
    }
}

void CauldronView::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;
    const int n = ingredientAt(e.getPosition());
    // A press on an ingredient only arms it; mouseUp throws it in. Starting the timer here keeps
    // the pot repainting during the press even when it is empty.
    if (n >= 0) {
        pressing = true;
        pressed = n;
        dragging = false;
        updateTimer();
        return;
    }
    const int j = chipAt(e.getPosition());
    // A press on a chip takes that pot position out at once, with no drag.
    if (j >= 0)
        ctx->act([j](app::Tavrin& hub) { hub.cauldron().cauldronTake(j); });
}

void CauldronView::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressing)
        return;
    // Once the movement reaches kDragStart, the press stays a drag until it is released.
    if (!dragging && e.getDistanceFromDragStart() >= kDragStart) {
        dragging = true;
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    }
    dragPos = e.getPosition();
    // overPot is true only during a drag, so a plain press never lights the glow.
    overPot = dragging && kPot.contains(dragPos);
    repaint();
}

void CauldronView::mouseUp(const juce::MouseEvent& e)
{
    if (!pressing)
        return;
    pressing = false;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    overPot = false;
    repaint();
    // A click throws the ingredient in wherever it is released. A drag throws it in only if it is
    // released inside kPot: press ingredient 3, drag 10 px and release beside the pot, and nothing
    // is added.
    const bool wasDrag = dragging;
    dragging = false;
    if (!wasDrag || kPot.contains(e.getPosition()))
        throwIn(pressed);
    // pressing is already false at this point, so the timer stops if the pot is empty.
    updateTimer();
}

// ------ Paint

juce::String CauldronView::lineText() const
{
    // A hovered ingredient's text takes the place of the report. Its letter is 'A' + hover, so
    // hover 2 shows "C". The size check covers an ingredient table shorter than 16.
    if (hover >= 0 && hover < 16) {
        const auto& table = app::Cauldron::cauldronIngredients();
        if (static_cast<std::size_t>(hover) < table.size()) {
            const auto& ing = table[static_cast<std::size_t>(hover)];
            return juce::String::charToString(static_cast<juce::juce_wchar>('A' + hover)) + "  " + juce::String(ing.name)
                   + " -- " + juce::String(ing.description);
        }
    }
    return pot.empty() ? juce::String() : report;
}

void CauldronView::paint(juce::Graphics& g)
{
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    // The glow is drawn first, so the pot picture lies on top of it.
    if (overPot) {
        g.setColour(pal().accent.withAlpha(0.12f));
        g.fillRoundedRectangle(kPotGlow.toFloat(), 18.0f);
    }
    g.setOpacity(1.0f);
    drawFitted(g, pictures()[0], kPot.toFloat());
    for (std::size_t j = 0; j < pot.size(); ++j)
        drawFitted(g, ingredientPicture(pot[j]), chipRect(static_cast<int>(j)).toFloat());
    for (int n = 0; n < 16; ++n) {
        juce::Rectangle<float> r = ingredientRect(n).toFloat();
        // The hovered picture grows by 3 px on each side, but not while a press is in progress.
        if (n == hover && !pressing)
            r = r.expanded(3);
        // During a drag the source picture fades to 0.3, while a copy follows the cursor.
        g.setOpacity(dragging && n == pressed ? 0.3f : 1.0f);
        drawFitted(g, ingredientPicture(n), r);
    }
    g.setColour(pal().inkSoft);
    g.setFont(juce::Font(10.0f));
    g.drawFittedText(lineText(), kTextLine, juce::Justification::centredLeft, 1);
    // The dragged copy is drawn last so that it sits above everything, a 52 by 64 box centred on
    // the pointer.
    if (dragging) {
        g.setOpacity(0.9f);
        drawFitted(g, ingredientPicture(pressed), juce::Rectangle<float>(52, 64).withCentre(dragPos.toFloat()));
    }
}

} // namespace tv8::gui
