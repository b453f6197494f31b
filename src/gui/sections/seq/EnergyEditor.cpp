// The ENERGY / GROOVE curve editor: tabs, shapes, the drawn points and the bars.
#include "gui/sections/seq/EnergyEditor.h"

#include <algorithm>
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

// Because of this slack, a press just above or below the plot sets 100 or 0 through the value
// clamp in paintAt.
constexpr int kSlack = 6; // a click this close above or below the plot still counts

// A restored session may hold anything: values are drawn within 0..100, and one that is not
// finite as the motif's 50. Only the editor's copy is limited; the hub keeps its values
// until the user draws.
std::array<double, 16> limited(const std::array<double, 16>& curve)
{
    // For example, -5 becomes 0, 130 becomes 100, and NaN becomes 50.
    std::array<double, 16> out{};
    for (std::size_t i = 0; i < curve.size(); ++i)
        out[i] = std::isfinite(curve[i]) ? std::clamp(curve[i], 0.0, 100.0) : 50.0;
    return out;
}

int wholePattern(double x, int fallback)
{
    // Truncates and clamps to -1..17, which keeps the int cast in range; show clamps the result
    // again to 1..16. A value that is not finite gives the fallback.
    return std::isfinite(x) ? static_cast<int>(std::clamp(std::trunc(x), -1.0, 17.0)) : fallback;
}

} // namespace

EnergyEditor::EnergyEditor(Ctx& context) : ctx(&context)
{
    const std::pair<Btn*, const char*> tabs[] = {{&energyTab, "Energy"}, {&grooveTab, "Groove"}};
    for (const auto& [b, text] : tabs) {
        // The mixed-case text set here replaces the text given where the buttons are declared.
        setRole(*b, Role::Segment, 10);
        b->setButtonText(text);
        addAndMakeVisible(*b);
    }
    // Switching tabs changes only which curve is drawn and which one a drag edits; the hub is not
    // called.
    energyTab.onClick = [this] { showTab(false); };
    grooveTab.onClick = [this] { showTab(true); };

    const std::tuple<Btn*, const char*, const char*> shapes[] = {
        {&flat, "Flat", "flat"}, {&rise, "Rise", "rise"}, {&fall, "Fall", "fall"}, {&arch, "Arch", "arch"}};
    for (const auto& [b, text, shape] : shapes) {
        setRole(*b, Role::Soft, 10);
        b->setButtonText(text);
        // shape points to a string literal, so the capture stays valid for the button's whole
        // life.
        b->onClick = [this, s = shape] { applyShape(s); };
        addAndMakeVisible(*b);
    }
    // Energy starts selected, which matches showGroove being false.
    energyTab.setToggleState(true, juce::dontSendNotification);
    grooveTab.setToggleState(false, juce::dontSendNotification);
    reload();
}

EnergyEditor::~EnergyEditor() = default;

void EnergyEditor::show(const std::array<double, 16>& energyCurve, const std::array<double, 16>& grooveCurve,
                        int first, int last)
{
    // The range always satisfies 1 <= lo <= hi <= 16. For example, first 0 and last 20 give 1..16,
    // and first 9 with last 3 gives 9..9.
    const int l = std::clamp(first, 1, 16);
    const int h = std::clamp(last, l, 16);
    const auto e = limited(energyCurve);
    const auto g = limited(grooveCurve);
    // Since refresh calls show again and again, an unchanged state causes no repaint.
    if (e == energy && g == groove && l == lo && h == hi)
        return;
    energy = e;
    groove = g;
    lo = l;
    hi = h;
    repaint();
}

void EnergyEditor::reload()
{
    std::array<double, 16> e{}, g{};
    double first = 1, last = 16;
    // Only copies are taken under the lock; show runs after act returns.
    ctx->act([&](app::Tavrin& hub) {
        e = hub.sets().developEnergy();
        g = hub.sets().developGroove();
        first = hub.selection().loopLo();
        last = hub.selection().loopHi();
    });
    show(e, g, wholePattern(first, 1), wholePattern(last, 16));
}

void EnergyEditor::showTab(bool grooveShown)
{
    showGroove = grooveShown;
    energyTab.setToggleState(!grooveShown, juce::dontSendNotification);
    grooveTab.setToggleState(grooveShown, juce::dontSendNotification);
    repaint();
}

void EnergyEditor::applyShape(const char* shape)
{
    const bool groove = showGroove;
    // The shape goes only to the curve on the shown tab; reload then reads back what the hub
    // stored.
    ctx->act([&](app::Tavrin& hub) {
        if (groove)
            hub.sets().developGrooveShape(shape);
        else
            hub.sets().developEnergyShape(shape);
    });
    reload();
}

// ------ Drawing points

void EnergyEditor::paintAt(juce::Point<int> p)
{
    // plot is set in resized, so before the first layout it is empty and nothing is drawn.
    const int px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();
    if (pw <= 0 || ph <= 0)
        return;
    // x must fall inside the plot, but y may go kSlack px past its top or bottom.
    if (p.x < px || p.x >= px + pw || p.y < py - kSlack || p.y >= py + ph + kSlack)
        return;
    // For example, a plot 320 px wide with p.x 45 px into it gives 45 * 16 / 320 = 2, so column 2,
    // which is pattern 3.
    const int column = std::clamp((p.x - px) * 16 / pw, 0, 15);
    // The range's first pattern is the motif the others grow from: it is not drawn.
    if (column < lo || column >= hi)
        return;
    // Top is 100 and bottom is 0. For example, 25 px down a 100 px plot gives 75.
    const double value = std::clamp(100 * (1 - static_cast<double>(p.y - py) / ph), 0.0, 100.0);
    const bool groove = showGroove;
    ctx->act([&](app::Tavrin& hub) {
        // The hub numbers patterns from 1, so the column is moved up by one.
        if (groove)
            hub.sets().setDevelopGroove(column + 1, value);
        else
            hub.sets().setDevelopEnergy(column + 1, value);
    });
    // The bars then show the value the hub kept, not the raw mouse value.
    reload();
}

void EnergyEditor::mouseDown(const juce::MouseEvent& e)
{
    paintAt(e.getPosition());
}

void EnergyEditor::mouseDrag(const juce::MouseEvent& e)
{
    paintAt(e.getPosition());
}

// ------ Layout and paint

void EnergyEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    energyTab.setBounds(14, 8, 62, 20);
    grooveTab.setBounds(80, 8, 62, 20);
    flat.setBounds(w - 220, 8, 48, 20);
    rise.setBounds(w - 168, 8, 48, 20);
    fall.setBounds(w - 116, 8, 48, 20);
    arch.setBounds(w - 64, 8, 48, 20);
    // 44 px above the plot hold the tabs and hint line, and the 24 px below hold the pattern
    // labels.
    plot = {14, 44, w - 28, h - 68};
}

void EnergyEditor::paint(juce::Graphics& g)
{
    g.fillAll(col::energy::back);

    g.setColour(col::seq::hint);
    g.setFont(juce::Font(11.5f, juce::Font::italic));
    g.drawText("P" + juce::String(lo) + "-" + juce::String(hi), juce::Rectangle<int>(150, 8, 60, 20),
               juce::Justification::centredLeft, false);
    g.setFont(juce::Font(9.5f, juce::Font::italic));
    g.drawText(showGroove ? "50 = as the motif   up: more syncopated   down: plainer"
                          : "50 = as the motif   up: more intense   down: calmer",
               juce::Rectangle<int>(14, 28, 400, 12), juce::Justification::centredLeft, false);

    const auto pf = plot.toFloat();
    g.setColour(col::energy::plotBack);
    g.fillRoundedRectangle(pf, 6.0f);
    // The 50 line; each bar grows up or down from it.
    const float midY = pf.getY() + pf.getHeight() / 2;
    const float cw = pf.getWidth() / 16;
    const auto& curve = showGroove ? groove : energy;
    const juce::Font labelText = labelFont(9, true);
    for (int i = 0; i < 16; ++i) {
        const int n = i + 1;
        const bool inRange = lo <= n && n <= hi;
        const bool motif = n == lo;
        // The motif column is always drawn at 50 and labelled M, whatever the curve holds there.
        const double v = motif ? 50.0 : curve[static_cast<std::size_t>(i)];
        juce::Colour c = motif ? col::energy::motif : v > 50 ? col::energy::up : v < 50 ? col::energy::down : col::energy::level;
        if (!inRange)
            c = c.withAlpha(0.25f);
        // The bar runs between the 50 line and the value's y, at least 2 px tall, so a value of
        // exactly 50 still shows as a thin bar.
        const float y = pf.getY() + static_cast<float>(1 - v / 100) * pf.getHeight();
        g.setColour(c);
        g.fillRoundedRectangle(pf.getX() + i * cw + 3, std::min(midY, y), cw - 6, std::max(std::abs(midY - y), 2.0f),
                               2.0f);

        g.setColour(inRange ? col::seq::hint : col::seq::hint.withAlpha(0.45f));
        g.setFont(labelText);
        g.drawText(motif ? juce::String("M") : juce::String(n),
                   juce::Rectangle<float>(pf.getX() + i * cw, pf.getBottom() + 2, cw, 12),
                   juce::Justification::centred, false);
    }
    g.setColour(col::energy::level);
    // Drawn after the bars, so the 50 line stays visible across them.
    g.drawHorizontalLine(static_cast<int>(std::floor(midY)), pf.getX(), pf.getRight());
}

} // namespace tv8::gui
