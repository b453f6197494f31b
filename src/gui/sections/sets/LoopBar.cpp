// The LOOP bar: mirroring the hub's LOOP range and chaining switch, painting ticks, track,
// range and handles, and setting the range by dragging an end or with a double click.
#include "gui/sections/sets/LoopBar.h"

#include <algorithm>
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/transport/Selection.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

constexpr float kFirstCol = 16.5f;
constexpr float kTrackY = 13.4f;
constexpr float kTrackH = 3.6f;
constexpr float kHandleY = 15.2f;
const juce::String kHelp = ": drag the ends to loop a range of patterns (NEXT plays them in turn, then back to the "
                           "first). Double click: all 16.";

// Truncated to a pattern number; a value that is not a number or lies outside 1..16 takes
// the nearer end (fallback for NaN), so the handles are never drawn off the bar.
int patternOf(double v, int fallback)
{
    if (std::isnan(v))
        return fallback;
    return static_cast<int>(std::clamp(std::trunc(v), 1.0, 16.0));
}

} // namespace

LoopBar::LoopBar(Ctx& context) : ctx(context)
{
    setName("loopBar");
    setTooltip("LOOP" + kHelp);
}

float LoopBar::colX(int n) const
{
    return kFirstCol + static_cast<float>(n - 1) * (static_cast<float>(getWidth()) - 33.0f) / 15.0f;
}

int LoopBar::patternAt(float x) const
{
    const double step = (getWidth() - 33.0) / 15.0;
    double t = std::nearbyint((x - kFirstCol) / step); // the default rounding mode: halves to even
    if (std::isnan(t))
        t = 0;
    return static_cast<int>(std::clamp(t + 1, 1.0, 16.0));
}

void LoopBar::refresh(app::Tavrin& hub)
{
    if (grab != 0)
        return;
    const int newLo = patternOf(hub.selection().loopLo(), 1);
    const int newHi = patternOf(hub.selection().loopHi(), 16);
    if (newLo == lo && newHi == hi && hub.selection().nextChain() == chain)
        return;
    lo = newLo;
    hi = newHi;
    chain = hub.selection().nextChain();
    setTooltip("LOOP " + juce::String(lo) + "-" + juce::String(hi) + kHelp);
    repaint();
}

void LoopBar::paint(juce::Graphics& g)
{
    const LightPalette& p = pal();
    const float a = chain ? 1.0f : 0.8f;
    g.setColour(p.inkSoft);
    for (int n = 1; n <= 16; ++n)
        g.fillRoundedRectangle(colX(n) - 0.75f, 0.0f, 1.5f, 8.5f, 0.75f);
    g.setColour(p.stoneLine);
    g.fillRoundedRectangle(kFirstCol, kTrackY, static_cast<float>(getWidth()) - 33.0f, kTrackH, 1.8f);
    if (lo > 1 || hi <= 15) {
        g.setColour(p.accent.withAlpha(0.55f * a));
        g.fillRoundedRectangle(colX(lo), kTrackY, colX(hi) - colX(lo), kTrackH, 1.8f);
    }
    for (int end = 1; end <= 2; ++end) {
        const juce::Point<float> centre(colX(end == 1 ? lo : hi), kHandleY);
        const float d = grab == end ? 15.0f : 13.0f;
        g.setColour(p.accent.withAlpha(a));
        g.fillEllipse(juce::Rectangle<float>(d, d).withCentre(centre));
        const float inner = std::max(d - 6.4f, 0.0f);
        g.setColour(p.knobFace);
        g.fillEllipse(juce::Rectangle<float>(inner, inner).withCentre(centre));
    }
}

void LoopBar::mouseDown(const juce::MouseEvent& e)
{
    const float x = e.position.x;
    const float toLo = std::abs(x - colX(lo));
    const float toHi = std::abs(x - colX(hi));
    grab = toLo < toHi ? 1 : toHi < toLo ? 2 : x < colX(lo) ? 1 : 2;
    mouseDrag(e);
}

void LoopBar::mouseDrag(const juce::MouseEvent& e)
{
    if (grab == 0)
        return;
    const int n = patternAt(e.position.x);
    if (grab == 1)
        lo = std::min(hi, n);
    else
        hi = std::max(lo, n);
    repaint();
    const int a = lo, b = hi;
    ctx.act([a, b](app::Tavrin& hub) { hub.selection().setLoopRange(a, b); });
}

void LoopBar::mouseUp(const juce::MouseEvent&)
{
    grab = 0;
    repaint();
}

void LoopBar::mouseDoubleClick(const juce::MouseEvent&)
{
    lo = 1;
    hi = 16;
    grab = 0;
    repaint();
    ctx.act([](app::Tavrin& hub) { hub.selection().setLoopRange(1, 16); });
}

} // namespace tv8::gui
