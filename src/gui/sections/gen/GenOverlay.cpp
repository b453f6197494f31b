// The generator overlay's children, refresh, layout, cards and mouse.
#include "gui/sections/gen/GenOverlay.h"

#include <algorithm>
#include <cmath>

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/widgets/Layout.h"

namespace tv8::gui {

namespace {

// The panel's design, in whole pixels.
constexpr int kMaxW = 1020, kMaxH = 680, kMargin = 40, kInset = 18;
constexpr int kTitleH = 30, kCatRowH = 30, kCatW = 110, kCatGap = 6;
constexpr int kSliderW = 420, kSliderH = 26, kCmdRowH = 32, kStatusH = 20;
// kCardMaxH caps each card's height in cardsFor, so a few variations do not stretch their cards
// over the whole list.
constexpr int kCardGap = 8, kCardMaxH = 110;
constexpr int kPanelCorner = 8;

} // namespace

juce::String genCardTitle(int index, const app::Gen::GenView::Var& v)
{
    // The index is zero-based and shown one-based, so index 1 of a minor, flipped variation reads
    // "2  minor  (flip)".
    return juce::String(index + 1) + (v.minor ? "  minor" : "  major") + (v.flipped ? "  (flip)" : "");
}

juce::String genCardWords(const std::vector<std::string>& words)
{
    // Each word is decoded from UTF-8; an empty list gives an empty string, and {"a", "b"} gives
    // "a - b".
    juce::StringArray parts;
    for (const auto& w : words)
        parts.add(juce::String::fromUTF8(w.c_str()));
    return parts.joinIntoString(" - ");
}

// Both sliders run from -100 to 100 in steps of 1 and only send each new value to the hub; what
// the overlay shows comes back through refresh.
GenOverlay::GenOverlay(Ctx& context)
    : ctx(context),
      valence("SAD - HAPPY", -100, 100, 1,
              [this](double v) { ctx.act([v](app::Tavrin& h) { h.gen().genSetVal(v); }); }, nullptr),
      energy("CALM - ENERGY", -100, 100, 1,
             [this](double v) { ctx.act([v](app::Tavrin& h) { h.gen().genSetEn(v); }); }, nullptr),
      status("", 11, col::dim, juce::Justification::centredLeft, false)
{
    valence.labelWidth = 100;
    energy.labelWidth = 100;
    convert.setTooltip("Write the selected variation into the slots");
    // The buttons only issue hub commands; their enabled and toggle states are set from the view
    // in refresh.
    generate.onClick = [this] { ctx.act([](app::Tavrin& h) { h.gen().genGo(); }); };
    playSeed.onClick = [this] { ctx.act([](app::Tavrin& h) { h.gen().genSeed(); }); };
    stop.onClick = [this] { ctx.act([](app::Tavrin& h) { h.gen().genStop(); }); };
    convert.onClick = [this] { ctx.act([](app::Tavrin& h) { h.gen().genConvertClick(); }); };
    undo.onClick = [this] { ctx.act([](app::Tavrin& h) { h.gen().genUndoClick(); }); };
    close.onClick = [this] { ctx.act([](app::Tavrin& h) { h.gen().genClose(); }); };
    // The fixed children are added once here; the category buttons come later from
    // rebuildCategories, because their number is known only once a view has been read.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &valence, &energy, &generate, &playSeed, &stop, &convert, &undo, &close, &status})
        addAndMakeVisible(c);
}

// ------ Refresh

void GenOverlay::refresh(app::Tavrin& hub)
{
    // The view is copied each refresh; paint, resized and the mouse handlers all work from this
    // copy.
    view = hub.gen().genView();
    // While the generator is closed the overlay hides and nothing else is updated, so its widgets
    // keep their last states.
    setVisible(view.open);
    if (!view.open)
        return;
    // Buttons are rebuilt only when the count differs. With the same count, each button keeps the
    // label and key it was built with, and only its tick, enablement and tooltip follow the rows
    // below.
    if (catButtons.size() != view.cats.size())
        rebuildCategories();
    for (std::size_t i = 0; i < view.cats.size(); ++i) {
        const auto& row = view.cats[i];
        // catButtons[i] pairs with view.cats[i] by position, which the size check above
        // guarantees.
        Btn& b = *catButtons[i];
        b.setToggleState(row.ticked, juce::dontSendNotification);
        b.setEnabled(row.enabled);
        b.setTooltip(row.has ? "Has material in the slots" : "Nothing to work from");
    }
    generate.setEnabled(view.canGo);
    undo.setEnabled(view.undoable);
    convert.setEnabled(view.selected >= 0);
    // PLAY SEED is lit only while view.playing is -2; card indices are never negative, so no
    // card's ring is drawn as playing then.
    playSeed.setToggleState(view.playing == -2, juce::dontSendNotification);
    const juce::String line = juce::String::fromUTF8(view.status.c_str());
    // Compared first so that an unchanged status does not reset the label on every refresh.
    if (status.getText() != line)
        status.setText(line, juce::dontSendNotification);
    status.setColour(juce::Label::textColourId, view.nothing ? col::red : col::dim);
    // Recomputed for the new count so that clicks hit the new cards even before the next paint.
    cells = cardsFor(static_cast<int>(view.vars.size()), list);
    repaint();
}

// The buttons are detached from the overlay before clear() destroys them through their
// unique_ptrs.
void GenOverlay::rebuildCategories()
{
    for (auto& b : catButtons)
        removeChildComponent(b.get());
    catButtons.clear();
    for (const auto& row : view.cats) {
        auto b = std::make_unique<Btn>(juce::String(row.label).toUpperCase(), Tone::Green, 11.0f);
        // The flip is of the tick as last read from the hub, not of the button's own state.
        b->onClick = [this, key = row.key] {
            bool ticked = false;
            for (const auto& c : view.cats)
                if (c.key == key)
                    ticked = c.ticked;
            ctx.act([&key, ticked](app::Tavrin& h) { h.gen().genSetDev(key, !ticked); });
        };
        addAndMakeVisible(*b);
        catButtons.push_back(std::move(b));
    }
    // Places the new buttons, which otherwise would have no bounds until the next resize.
    resized();
}

// ------ Layout

void GenOverlay::resized()
{
    // The panel is the smaller of the overlay and 1020x680, less 40, and is centred. For a
    // 1200x500 overlay that gives 980x460 at (110, 20); an overlay smaller than 40 px gives 0.
    const int pw = std::max(0, std::min(getWidth(), kMaxW) - kMargin);
    const int ph = std::max(0, std::min(getHeight(), kMaxH) - kMargin);
    panel = juce::Rectangle<int>((getWidth() - pw) / 2, (getHeight() - ph) / 2, pw, ph);
    auto content = panel.reduced(kInset);
    // The guard keeps the content from having a negative size when the panel is narrower than
    // twice the inset.
    content.setSize(std::max(0, content.getWidth()), std::max(0, content.getHeight()));

    // The title strip is left empty for the "GENERATOR" text that paint draws.
    content.removeFromTop(kTitleH);
    auto cats = content.removeFromTop(kCatRowH);
    int x = cats.getX();
    for (auto& b : catButtons) {
        // Buttons sit 116 px apart and are clamped to what remains of the row. In a 300 px row the
        // widths are 110, 110 and 68, and every button after that gets 0.
        b->setBounds(x, cats.getY(), std::clamp(cats.getRight() - x, 0, kCatW), cats.getHeight());
        x += kCatW + kCatGap;
    }
    content.removeFromTop(10);
    auto v = content.removeFromTop(kSliderH);
    valence.setBounds(v.withWidth(std::min(kSliderW, v.getWidth())));
    content.removeFromTop(4);
    auto e = content.removeFromTop(kSliderH);
    energy.setBounds(e.withWidth(std::min(kSliderW, e.getWidth())));
    content.removeFromTop(10);
    layoutRow(content.removeFromTop(kCmdRowH),
              {{&generate, 130}, {&playSeed, 100}, {&stop, 80}, {nullptr, 20}, {&convert, 110},
               {&undo, 80}, {nullptr, 0}, {&close, 80}},
              4);
    content.removeFromTop(6);
    status.setBounds(content.removeFromTop(kStatusH));
    content.removeFromTop(8);
    // Whatever is left becomes the list: the cards go here, or the hint when there are none.
    list = content;
    cells = cardsFor(static_cast<int>(view.vars.size()), list);
}

std::vector<juce::Rectangle<int>> GenOverlay::cardsFor(int n, juce::Rectangle<int> area)
{
    std::vector<juce::Rectangle<int>> out;
    if (n <= 0)
        return out;
    // For n = 6 in a 400x300 list: 4 columns and 2 rows, w = (400 - 32 + 8) / 4 = 94, and h = (300
    // - 16 + 8) / 2 = 146, clamped to 110.
    const int cols = std::min(n, 4);
    const int rows = (n + cols - 1) / cols;
    const int w = std::max(0, (area.getWidth() - kCardGap * cols + kCardGap) / cols);
    const int h = std::clamp((area.getHeight() - kCardGap * rows + kCardGap) / std::max(rows, 1), 0, kCardMaxH);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const juce::Rectangle<int> cell(area.getX() + (i % cols) * (w + kCardGap),
                                        area.getY() + (i / cols) * (h + kCardGap), w, h);
        // Too many rows to fit: the cards that find no room are empty, so that nothing is
        // drawn or hit outside the list.
        out.push_back(area.contains(cell) ? cell : juce::Rectangle<int>());
    }
    return out;
}

// ------ Paint

void GenOverlay::paint(juce::Graphics& g)
{
    {
        // The panel is opaque: dimming only its rim and the page around it saves blending
        // most of the overlay's pixels twice every frame.
        juce::Graphics::ScopedSaveState save(g);
        g.excludeClipRegion(panel.reduced(kPanelCorner));
        g.fillAll(col::shade.withAlpha(0.55f));
    }
    const auto pf = panel.toFloat();
    g.setColour(col::raised);
    g.fillRoundedRectangle(pf, float(kPanelCorner));
    g.setColour(col::accent);
    g.drawRoundedRectangle(pf.reduced(0.5f), float(kPanelCorner), 1.5f);
    g.setFont(labelFont(16, true));
    g.setColour(col::accentText);
    g.drawText("GENERATOR", panel.getX() + kInset, panel.getY() + 12, 300, 24, juce::Justification::centredLeft);

    const int n = static_cast<int>(view.vars.size());
    // Recomputed from the current view and list so that the cards drawn are the same ones cellAt
    // tests.
    cells = cardsFor(n, list);
    if (n == 0) {
        g.setFont(labelFont(12, false));
        g.setColour(col::dim);
        g.drawText("Tick the parts, set the mood, then GENERATE.", list, juce::Justification::centred);
        return;
    }
    {
        juce::Graphics::ScopedSaveState save(g);
        // Clipped to the list so that nothing in a card can spill past it.
        g.reduceClipRegion(list);
        for (int i = 0; i < n; ++i) {
            const auto& c = cells[static_cast<std::size_t>(i)];
            // An empty cell is a card with no room, and it is skipped.
            if (c.isEmpty())
                continue;
            const auto& v = view.vars[static_cast<std::size_t>(i)];
            const bool selected = i == view.selected;
            const bool playing = i == view.playing;
            const auto cf = c.toFloat();
            g.setColour(selected ? col::accentDim : col::raised2);
            g.fillRoundedRectangle(cf, 6.0f);
            // Playing wins over selected: a green 2 px border, otherwise accent for the selected
            // card, otherwise the plain line.
            g.setColour(playing ? col::green : selected ? col::accent : col::line);
            g.drawRoundedRectangle(cf.reduced(0.5f), 6.0f, playing ? 2.0f : 1.0f);

            g.setFont(labelFont(14, true));
            g.setColour(col::text);
            g.drawText(genCardTitle(i, v), c.getX() + 10, c.getY() + 6, c.getWidth() - 20,
                       std::min(c.getHeight() - 12, 20), juce::Justification::centredLeft, true);
            // The words image sits 30 px down, below the title; an invalid image (no room) draws
            // nothing.
            if (const auto& words = wordsOf(static_cast<std::size_t>(i), v, c); words.isValid())
                g.drawImageAt(words, c.getX() + 10, c.getY() + 30);
            // NaN draws no bar; anything else is limited to 0..1.
            if (v.simKnown && !std::isnan(v.sim)) {
                const float s = static_cast<float>(std::clamp(v.sim, 0.0, 1.0));
                g.setColour(col::accent.withAlpha(0.7f));
                g.fillRect(juce::Rectangle<float>(cf.getX() + 10, cf.getBottom() - 10, s * (cf.getWidth() - 20), 3));
            }
        }
    }
    g.setFont(labelFont(10, false));
    g.setColour(col::faint);
    g.drawText("Click: select   Double-click: play", list.getX(), panel.getBottom() - 26, 300, 16,
               juce::Justification::centredLeft);
}

// Laying out and drawing the words' glyphs was most of a frame's cost, so each card keeps
// them as a picture until its words or its place change.
const juce::Image& GenOverlay::wordsOf(std::size_t i, const app::Gen::GenView::Var& v, juce::Rectangle<int> cell)
{
    // The cache grows to the highest index painted and never shrinks.
    if (wordCache.size() <= i)
        wordCache.resize(i + 1);
    CardWords& w = wordCache[i];
    // Redrawn only when the words or the card's place change; the cell is part of the key because
    // it fixes the image's size.
    if (w.words != v.words || w.cell != cell) {
        w.words = v.words;
        w.cell = cell;
        // A 94x110 card gives a 74x74 image; a card too small for either side leaves the image
        // invalid.
        const int width = cell.getWidth() - 20, height = cell.getHeight() - 36;
        w.image = {};
        if (width > 0 && height > 0) {
            w.image = juce::Image(juce::Image::ARGB, width, height, true);
            juce::Graphics ig(w.image);
            ig.setFont(labelFont(11, false));
            ig.setColour(col::dim);
            // At most three lines, with no horizontal squeezing (minimum scale 1.0).
            ig.drawFittedText(genCardWords(v.words), 0, 0, width, height, juce::Justification::topLeft, 3, 1.0f);
        }
    }
    return w.image;
}

// ------ Mouse

int GenOverlay::cellAt(juce::Point<int> p) const
{
    // Points outside the panel hit nothing, whatever cells holds.
    if (!panel.contains(p))
        return -1;
    // The first cell containing the point wins; empty cells contain no point, so cards without
    // room are never hit.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].contains(p))
            return static_cast<int>(i);
    return -1;
}

void GenOverlay::mouseDown(const juce::MouseEvent& e)
{
    // Only card hits go to the hub; clicks on the child buttons and sliders reach those components
    // instead.
    const int i = cellAt(e.getPosition());
    if (i >= 0)
        ctx.act([i](app::Tavrin& h) { h.gen().genSelect(i); });
}

void GenOverlay::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The first click of a double click has already selected the card through mouseDown, and this
    // then plays it.
    const int i = cellAt(e.getPosition());
    if (i >= 0)
        ctx.act([i](app::Tavrin& h) { h.gen().genPlayVar(i); });
}

} // namespace tv8::gui
