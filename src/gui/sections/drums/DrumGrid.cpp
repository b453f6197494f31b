// The drum step grid: its refresh from the hub, the step, M, S and ECHO SEND gestures, and its
// painting in the light palette. Message thread.
#include "gui/sections/drums/DrumGrid.h"

#include "app/drums/Drums.h"
#include "app/transport/Transport.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Pictures.h"
#include "model/StepRules.h"

namespace tv8::gui {

namespace {

// Lane i spans y from 8 + 25i, and its step cells start at x 125. Both the hit tests and the
// drawing rely on these figures.
constexpr float kLaneTop = 8, kLaneHeight = 25;
constexpr float kStepX = 125, kStepW = 38, kStepH = 19;
constexpr float kKnobX = 64.75f;
constexpr float kKnobReach = 15;

// A non-finite value shows as the low end, so a NaN velocity draws as 0.1.
double clampShown(double v, double lo, double hi)
{
    return std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
}

// viewNum is 1-based and truncated, so 3.7 gives index 2. A NaN, a negative value or one past the
// list fails the comparison, and the function returns null.
model::Pattern* shownPattern(app::Tavrin& hub, double viewNum)
{
    auto& list = hub.tv8DrumArr();
    const double index = std::trunc(viewNum) - 1;
    if (!(index >= 0 && index < static_cast<double>(list.size())))
        return nullptr;
    return list[static_cast<size_t>(index)].get();
}

} // namespace

DrumGrid::DrumGrid(Ctx& context, int& selectedVoice) : ctx(context), voice(selectedVoice)
{
    for (auto& lane : cells)
        lane.fill(Cell{});
}

void DrumGrid::refresh(app::Tavrin& hub, bool dirty)
{
    viewNum = hub.transport().drumViewNum();
    model::Pattern* pattern = shownPattern(hub, viewNum);
    double column = -1;
    // The playhead shows only when the engine is playing the very pattern number that is shown.
    if (pattern != nullptr && hub.transport().hasPlayhead() && hub.transport().seqRunning()
        && hub.transport().engineState()->playback.currentSequenceNumber == viewNum) {
        // forwardStep gives a 1-based step; subtracting 1 makes it a column. A negative playback
        // position counts as 0.
        const double c = seq::forwardStep({pattern->start, pattern->length},
                                          std::max(hub.transport().engineState()->playback.n, 0.0)) - 1;
        // A window that yields no step (length 0) shows no playhead.
        column = std::isfinite(c) && c >= 0 && c < 16 ? c : -1;
    }
    const double oldColumn = playColumn;
    bool changed = voice != shownVoice;
    playColumn = column;
    shownVoice = voice;
    for (size_t i = 0; i < sends.size(); ++i) {
        const double s = hub.drums().params()[i].send;
        // NaN never equals itself, so without the second test a NaN send would count as a change,
        // and force a repaint, on every tick.
        if (s != sends[i] && !(std::isnan(s) && std::isnan(sends[i]))) {
            sends[i] = s;
            changed = true;
        }
    }
    if (!dirty) {
        if (changed) {
            repaint();
        } else if (column != oldColumn) {
            // Only the two playhead columns: the rest of the grid is as it was.
            repaintColumn(oldColumn);
            repaintColumn(column);
        }
        return;
    }
    // Dirty ticks only: every lane is recopied. A missing pattern or lane gives cells that are
    // off, at velocity 1.
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto* lane = pattern != nullptr && pattern->drums[i] ? &*pattern->drums[i] : nullptr;
        for (size_t j = 0; j < 16; ++j)
            cells[i][j] = lane != nullptr ? Cell{lane->pattern[j], lane->velocity[j]} : Cell{};
    }
    laneMute = hub.drums().mutes();
    laneSolo = hub.drums().solos();
    // With no pattern, the default window 1..16 leaves no column shaded.
    window = pattern != nullptr ? Window{pattern->start, pattern->length} : Window{};
    repaint();
}

void DrumGrid::repaintColumn(double column)
{
    // The same rectangle that paint fills for the playhead, rounded out to whole pixels and padded
    // by 1. Column -1 repaints nothing.
    if (column >= 0)
        repaint(juce::Rectangle<float>(kStepX + columnPitch() * static_cast<float>(column) - 2, 8, 42, 275)
                    .getSmallestIntegerContainer()
                    .expanded(1));
}

// ------ Gestures

bool DrumGrid::stepAt(juce::Point<float> p, int& lane, int& step, float slack) const
{
    const float c = columnPitch();
    // Outside means left of x 123, past the last column plus slack, or above the lanes. A pitch of
    // zero or less also gives false. Example at width 744: c = 38, and the point (220, 60) gives
    // step (220 - 125) / 38 = 2.5, which is step 2, and lane (60 - 8) / 25 = 2.
    if (static_cast<int>(p.x) < 123 || p.x > kStepX + 15 * c + slack || juce::roundToInt(p.y) < kLaneTop || c <= 0)
        return false;
    lane = std::min((juce::roundToInt(p.y) - 8) / 25, 10);
    step = std::clamp(static_cast<int>((p.x - kStepX) / c), 0, 15);
    return true;
}

void DrumGrid::mouseDown(const juce::MouseEvent& e)
{
    const int y = e.y;
    if (y < kLaneTop)
        return;
    // Presses below the last lane are capped to lane 10.
    const int lane = std::min((y - 8) / 25, 10);
    // The press state is cleared first, so a drag cannot act on a previous gesture's lane, knob or
    // step.
    pressLane = -1;
    knobLane = -1;
    dragged = false;
    // The pattern number is fixed at the press, so later drags and the double-click edit this
    // pattern even if the view moves on.
    pressPattern = static_cast<int>(std::trunc(viewNum));
    const auto p = e.position;
    const float top = static_cast<float>(lane) * kLaneHeight;
    // The M and S boxes sit on lane-relative rows 10..31. Their x ranges overlap at 28..28.5, and
    // M wins there because it is tested first.
    if (p.y >= 10 + top && p.y < 31 + top) {
        if (p.x >= 7.5f && p.x < 28.5f) {
            ctx.act([lane](app::Tavrin& hub) { hub.drums().drumToggleMute(lane); });
            return;
        }
        if (p.x >= 28 && p.x < 49) {
            ctx.act([lane](app::Tavrin& hub) { hub.drums().drumToggleSolo(lane); });
            return;
        }
    }
    // A press within 15 px of the knob centre (64.75, 19.75 + 25 × lane) starts a send drag from
    // the last send that was read.
    if (p.getDistanceFrom({kKnobX, 19.75f + top}) < kKnobReach) {
        knobLane = lane;
        pressPoint = e.getPosition();
        startValue = sends[static_cast<size_t>(lane)];
        return;
    }
    int l = 0, step = 0;
    // The slack of kStepW + 2 lets the full width of the last column count.
    if (!stepAt(p, l, step, kStepW + 2))
        return;
    pressLane = lane;
    pressStep = step;
    pressPoint = e.getPosition();
    // A popup-menu click (the right button or Ctrl, on every platform) or an Alt click never
    // sets a step.
    const int popup = juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;
    const bool maySet = (e.mods.getRawFlags() & popup) == 0 && !e.mods.isAltDown();
    const int pattern = pressPattern;
    bool on = false;
    double velocity = 1.0;
    // The hub reads the step and turns it on if it is off and allowed. A step that is already on
    // stays on, so a click never clears a step; the double-click does.
    ctx.act([&](app::Tavrin& hub) {
        std::tie(on, velocity) = hub.drums().drumStepState(pattern, lane, step);
        if (!on && maySet) {
            hub.drums().drumSetStep(pattern, lane, step, true);
            std::tie(on, velocity) = hub.drums().drumStepState(pattern, lane, step);
        }
    });
    // stepOn gates the velocity drag, so a drag from a step that stayed off (a right click on an
    // empty cell) does nothing.
    stepOn = on;
    startValue = velocity;
}

void DrumGrid::mouseDrag(const juce::MouseEvent& e)
{
    if (knobLane >= 0) {
        // Dragging up raises the send, with 100 px covering the full range. Example: a start of
        // 0.4 and a move 30 px up give 0.7.
        const double v = std::clamp(startValue + (pressPoint.y - e.y) / 100.0, 0.0, 1.0);
        const int lane = knobLane;
        ctx.act([lane, v](app::Tavrin& hub) { hub.drums().drumSetParam(lane, "send", v); });
        return;
    }
    if (pressLane < 0 || !stepOn)
        return;
    const int dx = e.x - pressPoint.x, dy = e.y - pressPoint.y;
    // A 2 px dead zone, so a shaky click does not change the velocity.
    if (!dragged && std::abs(dx) <= 2 && std::abs(dy) <= 2)
        return;
    dragged = true;
    // Moving right or up raises the velocity at 80 px per unit, with a floor of 0.05. Example: a
    // start of 1.0 with dx = -20 and dy = 20 gives 1.0 - 40 / 80 = 0.5.
    const double v = std::clamp(startValue + (dx - dy) / 80.0, 0.05, 1.0);
    const int pattern = pressPattern, lane = pressLane, step = pressStep;
    ctx.act([=](app::Tavrin& hub) { hub.drums().drumSetVelocity(pattern, lane, step, v); });
}

void DrumGrid::mouseUp(const juce::MouseEvent&)
{
    // Later drags are ignored until the next press arms them again.
    pressLane = -1;
    knobLane = -1;
}

void DrumGrid::mouseDoubleClick(const juce::MouseEvent& e)
{
    int lane = 0, step = 0;
    // The second press's mouseDown may already have set the step. This clear runs after it, so a
    // double-click always leaves the step off.
    if (!stepAt(e.position, lane, step, kStepW + 2))
        return;
    // The pattern of the second press, not whatever playback shows by now.
    const int pattern = pressPattern;
    ctx.act([=](app::Tavrin& hub) { hub.drums().drumClearStep(pattern, lane, step); });
}

// ------ Painting

namespace {

// Equal, or both not a number: a NaN in the model must not redraw the picture every frame.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool DrumGrid::Backdrop::operator==(const Backdrop& o) const
{
    // The key holds everything the cached picture draws. The playhead and the selected voice are
    // left out, so they never force a redraw.
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = 0; j < 16; ++j)
            if (cells[i][j].on != o.cells[i][j].on || !same(cells[i][j].velocity, o.cells[i][j].velocity))
                return false;
    for (size_t i = 0; i < sends.size(); ++i)
        if (!same(sends[i], o.sends[i]))
            return false;
    return mute == o.mute && solo == o.solo && same(window.start, o.window.start) && same(window.length, o.window.length)
           && width == o.width && height == o.height && scale == o.scale;
}

void DrumGrid::paint(juce::Graphics& g)
{
    // The buttons, cells, shading and knobs change only when the model does, while the
    // playhead repaints the grid on every step: they are drawn once into a picture at the
    // context's pixel scale and blitted until what they show changes.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const Backdrop now{cells, laneMute, laneSolo, sends, window, getWidth(), getHeight(), scale};
    // The picture is redrawn on the first paint, and again when the model, the size or the pixel
    // scale changes.
    if (backdropImage.isNull() || !(now == backdropKey)) {
        backdropKey = now;
        // The picture is sized in physical pixels and is at least 1 by 1. The scale transform lets
        // paintBackdrop draw in component coordinates.
        const int w = std::max(1, juce::roundToInt(static_cast<float>(getWidth()) * scale));
        const int h = std::max(1, juce::roundToInt(static_cast<float>(getHeight()) * scale));
        backdropImage = juce::Image(juce::Image::ARGB, w, h, true);
        juce::Graphics bg(backdropImage);
        bg.addTransform(juce::AffineTransform::scale(scale));
        paintBackdrop(bg);
    }
    // At scale 1 the picture is copied straight. Otherwise it is scaled back down to component
    // size.
    if (scale == 1.0f)
        g.drawImageAt(backdropImage, 0, 0);
    else
        g.drawImageTransformed(backdropImage, juce::AffineTransform::scale(1.0f / scale));

    // The playhead is drawn live over the cached picture on every paint.
    if (playColumn >= 0) {
        g.setColour(pal().amber.withAlpha(0.3f));
        g.fillRect(juce::Rectangle<float>(kStepX + columnPitch() * static_cast<float>(playColumn) - 2, 8, 42, 275));
    }
}

void DrumGrid::paintBackdrop(juce::Graphics& g) const
{
    const float c = columnPitch();
    const juce::Font font = labelFont(11, true);
    bool inWindow[16] = {};
    // The length is truncated and clamped to 0..16. A non-finite length counts as 0, which shades
    // every column.
    const double length = std::isfinite(window.length) ? std::clamp(std::trunc(window.length), 0.0, 16.0) : 0.0;
    for (int k = 0; k < static_cast<int>(length); ++k) {
        // Maps window offset k to a 1-based global step; results outside 1..16 mark nothing.
        const double s = seq::toGlobalStep(window.start, k);
        if (s >= 1 && s <= 16)
            inWindow[static_cast<int>(s) - 1] = true;
    }

    for (size_t i = 0; i < cells.size(); ++i) {
        const float r = kLaneTop + kLaneHeight * static_cast<float>(i);
        auto button = [&](float x, const char* text, bool lit) {
            const juce::Rectangle<float> box(x, r + 4, 17, 17);
            if (lit) {
                g.setColour(pal().dark);
                g.fillRoundedRectangle(box, 5);
                g.setColour(pal().onDark);
            } else {
                g.setColour(pal().white.withAlpha(0.55f));
                g.fillRoundedRectangle(box, 5);
                g.setColour(pal().outline);
                g.drawRoundedRectangle(box.reduced(0.75f), 5, 1.3f);
                g.setColour(pal().label);
            }
            g.setFont(font);
            g.drawText(text, box, juce::Justification::centred, false);
        };
        button(9.5f, "M", laneMute[i]);
        button(30, "S", laneSolo[i]);

        for (size_t j = 0; j < 16; ++j) {
            const float x = kStepX + c * static_cast<float>(j);
            const juce::Rectangle<float> cell(x, r + 3, kStepW, kStepH);
            const Cell& s = cells[i][j];
            // Groups of four columns alternate cream shades: columns 0..3 are light and 4..7 deep.
            const bool light = (j / 4) % 2 == 0;
            g.setColour(s.on ? pal().amber : light ? pal().cream : pal().creamDeep);
            g.fillRoundedRectangle(cell, 4);
            g.setColour(s.on ? col::drums::onRule : pal().rule.withAlpha(0.8f));
            g.drawRoundedRectangle(x + 0.5f, r + 3.5f, 37, 18, 4, 1);
            if (s.on) {
                // The bar is 32 px times the velocity clamped to 0.1..1: 0.5 gives 16 px, and NaN
                // gives 3.2 px.
                const float width = 32.0f * static_cast<float>(clampShown(s.velocity, 0.1, 1.0));
                g.setColour(col::drums::velocityBar);
                g.fillRoundedRectangle(x + 3, r + 17.5f, width, 2, 1);
            }
            // A cell outside the window gets a veil drawn over it, whether it is on or not.
            if (!inWindow[j]) {
                g.setColour(pal().stoneLine.withAlpha(0.65f));
                g.fillRoundedRectangle(cell, 4);
            }
        }
    }

    const juce::Image& knob = capPicture(Cap::DrumLow);
    const auto disc = knob.isValid() ? discBounds(knob) : juce::Rectangle<float>();
    if (knob.isValid() && !disc.isEmpty())
        for (size_t i = 0; i < cells.size(); ++i) {
            const float r = kLaneTop + kLaneHeight * static_cast<float>(i);
            const double send = clampShown(sends[i], 0.0, 1.0);
            // Moves the disc centre to the origin, halves its size and turns it by (send - 0.5) ×
            // 1.5π. That is -135° at 0 and +135° at 1. It then places the disc at (64.75, 19.75 +
            // 25i), the same centre the knob hit test uses.
            const auto t = juce::AffineTransform::translation(-disc.getCentreX(), -disc.getCentreY())
                               .scaled(0.5f)
                               .rotated(static_cast<float>((send - 0.5) * 1.5 * juce::MathConstants<double>::pi))
                               .translated(kKnobX, r + 11.75f);
            g.drawImageTransformed(knob, t);
        }
}

} // namespace tv8::gui
