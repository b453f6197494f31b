// The sequencer section's EVOLVE controls: the EVOLVE button with its confirmation, RESEED
// with the seed label, EVOLVE AMOUNT, and the EVOLVE menu with the ENERGY / GROOVE editor.
// Handlers run one hub operation through Ctx::act; refreshEvolve runs inside the section's
// refresh with the hub locked.
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "gui/look/TavrinLight.h"
#include "gui/sections/seq/EnergyEditor.h"
#include "gui/sections/seq/SeqSection.h"
#include "model/ScriptNumber.h"

namespace tv8::gui {

namespace {

juce::String wholeText(double v)
{
    // Clamping to ±1e15 keeps the int64 cast in range. A value that is not finite shows as "0",
    // and 3.9 shows as "3".
    return juce::String(static_cast<juce::int64>(std::isfinite(v) ? std::trunc(std::clamp(v, -1e15, 1e15)) : 0));
}

void setText(juce::Label& l, const juce::String& t)
{
    // The text is reset only when it differs, because refresh calls this on every pass.
    if (l.getText() != t)
        l.setText(t, juce::dontSendNotification);
}

juce::String percentText(double v)
{
    return juce::String(static_cast<juce::int64>(model::jsRound(v))) + " %";
}

int patternOf(double v, int fallback)
{
    // A value that is not finite gives the fallback; clamping to ±1e6 keeps the int cast in range.
    return std::isfinite(v) ? static_cast<int>(std::clamp(std::trunc(v), -1e6, 1e6)) : fallback;
}

} // namespace

juce::String SeqSection::evolveText(double first, double last, bool confirming)
{
    // Shown when EVOLVE is waiting for its second press; refreshEvolveButton decides this from the
    // hub.
    if (confirming)
        return "SURE? (WORK LOST)";
    return "EVOLVE P" + wholeText(first) + "-" + wholeText(last);
}

juce::PopupMenu SeqSection::evolveMenuFor(bool pattern, bool drums, bool shaped)
{
    juce::PopupMenu m;
    // The ids 1 to 4 are the cases in evolveMenuResult; the ticks show the hub's current settings.
    m.addItem(1, "Pattern", true, pattern);
    m.addItem(2, "Drums", true, drums);
    m.addSeparator();
    m.addItem(3, "Energy / Groove...", true, shaped);
    m.addSeparator();
    m.addItem(4, "Copy selected pattern to all", true, false);
    return m;
}

void SeqSection::evolveMenuResult(int result)
{
    switch (result) {
    // Each flag is read and written inside one act, so it flips the hub's current value.
    case 1: ctx.act([](app::Tavrin& hub) { hub.sets().setDevelopPattern(!hub.sets().developPattern()); }); break;
    case 2: ctx.act([](app::Tavrin& hub) { hub.sets().setDevelopDrums(!hub.sets().developDrums()); }); break;
    case 3: openEnergyCurves(); break;
    case 4: ctx.act([](app::Tavrin& hub) { hub.edit().copyPatternToAll(); }); break;
    // A menu dismissed without a choice returns 0 and does nothing.
    default: break;
    }
}

void SeqSection::showEvolveMenu()
{
    bool pattern = true, drums = true;
    // Read under the lock; the menu is built and shown after act returns.
    ctx.act([&](app::Tavrin& hub) {
        pattern = hub.sets().developPattern();
        drums = hub.sets().developDrums();
    });
    juce::PopupMenu m = evolveMenuFor(pattern, drums, curvesShaped);
    m.setLookAndFeel(lightLook());
    // The menu answers later, when the section may already be gone, so the callback checks the
    // SafePointer.
    juce::Component::SafePointer<SeqSection> self(this);
    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&evolveMenu), [self](int r) {
        if (self != nullptr)
            self->evolveMenuResult(r);
    });
}

void SeqSection::wireEvolve()
{
    evolve.setTooltip("Develop the LOOP range into CAPTURED: its first ORIGINAL pattern is the motif (kept as it "
                      "is), every next pattern is a SURPRISE ME step from the one before. CAPTURED outside the "
                      "range stays.");
    // The hub handles the two-press confirmation; the button text follows through
    // refreshEvolveButton.
    evolve.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.lens().developRangeClick(); }); };
    reseed.setTooltip("Another development: a new seed for the next EVOLVE press (the same seed + AMOUNT give the "
                      "same steps)");
    reseed.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.sets().developReseed(); }); };
    evolveAmount.setTooltip("AMOUNT: how much each step of EVOLVE changes the one before (at the next press)");
    evolveAmount.onValueChange = [this] {
        const double v = evolveAmount.getValue();
        // The label updates at once from the slider, before the hub stores the value.
        setText(evolveAmountLabel, percentText(v));
        ctx.act([v](app::Tavrin& hub) { hub.sets().setDevelopAmount(v); });
    };
    evolveMenu.setTooltip("EVOLVE: what it develops (PATTERN, DRUMS) and the ENERGY / GROOVE curves");
    evolveMenu.onClick = [this] { showEvolveMenu(); };
}

void SeqSection::refreshEvolveButton(app::Tavrin& hub)
{
    // The warning text shows only while sureTimer is nonzero and sureEvolve is set.
    const juce::String t = evolveText(hub.selection().loopLo(), hub.selection().loopHi(), hub.lens().sureTimer() != 0 && hub.lens().sureEvolve());
    if (evolve.getButtonText() != t)
        evolve.setButtonText(t);
    evolve.setToggleState(true, juce::dontSendNotification);
}

void SeqSection::refreshEvolve(app::Tavrin& hub)
{
    // The label is written on every refresh, not only when the value moves, so that an
    // amount equal to the slider's first value (5) still shows.
    if (!sliderHeld(evolveAmount) && std::isfinite(hub.sets().developAmount())) {
        if (evolveAmount.getValue() != hub.sets().developAmount())
            evolveAmount.setValue(hub.sets().developAmount(), juce::dontSendNotification);
        // The label is clamped to 0..100 %, while the slider gets the raw amount.
        setText(evolveAmountLabel, percentText(std::clamp(hub.sets().developAmount(), 0.0, 100.0)));
    }
    setText(tempoLabel, tempo->text);

    // first is kept within 1..16. last is only capped at 16, so it may lie below first, and show
    // gets max(last, first).
    const int first = std::min(std::max(1, patternOf(hub.selection().loopLo(), 1)), 16);
    const int last = std::min(patternOf(hub.selection().loopHi(), 16), 16);
    bool shaped = false;
    // Array index i is pattern i + 1, so this checks patterns first + 1 through last and skips the
    // motif. For example, a loop of 3..6 checks indices 3, 4 and 5.
    for (int i = first; i < last; ++i)
        shaped = shaped || hub.sets().developEnergy()[static_cast<std::size_t>(i)] != 50 || hub.sets().developGroove()[static_cast<std::size_t>(i)] != 50;
    curvesShaped = shaped;
    // curves is null while no editor exists; otherwise the editor gets the hub's curves, and it
    // repaints only on a change.
    if (curves != nullptr)
        curves->show(hub.sets().developEnergy(), hub.sets().developGroove(), first, std::max(last, first));
    // A seed below 1 shows as "-".
    setText(evolveSeedLabel, hub.sets().developSeed() >= 1 ? wholeText(hub.sets().developSeed()) : juce::String("-"));
}

} // namespace tv8::gui
