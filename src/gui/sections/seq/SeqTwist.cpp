// The sequencer section's TWIST IT controls: presets, SURPRISE ME, the seed, SLOTS, the
// recipe groups and their algorithms, AMOUNT, the keeps, AGAIN, KEEP, RESET and the one UNDO.
// Each handler runs one hub operation through Ctx::act; refreshTwist runs inside the
// section's refresh with the hub locked. They work on the pattern the roll shows.
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/Live.h"
#include "gui/sections/seq/SeqSection.h"
#include "model/ScriptNumber.h"

namespace tv8::gui {

namespace {

juce::String percentText(double v)
{
    // Rounds with jsRound and appends " %". A value that is not finite shows as "0 %".
    return juce::String(static_cast<juce::int64>(model::jsRound(std::isfinite(v) ? v : 0))) + " %";
}

void setText(juce::Label& l, const juce::String& t)
{
    if (l.getText() != t)
        l.setText(t, juce::dontSendNotification);
}

juce::String utf8(const std::string& s)
{
    return juce::String::fromUTF8(s.c_str());
}

} // namespace

// Item 1 is "auto" and items from 2 on name the group's algorithms in list order, so item 3 gives
// the second entry's id. The group is clamped to 0..2, and an item outside the list gives "auto".
std::string SeqSection::algoIdFor(int group, int itemId)
{
    const auto& names = chaos::algoNames(chaos::kGroups[static_cast<std::size_t>(std::clamp(group, 0, 2))]);
    const int entry = itemId - 2;
    if (entry >= 0 && entry < static_cast<int>(names.size()))
        return names[static_cast<std::size_t>(entry)].first;
    return "auto";
}

// The inverse of algoIdFor: it gives the entry's index plus 2, or 1 ("auto") for an id the group
// does not list. If an id were listed twice, the later entry would win.
int SeqSection::algoItemFor(int group, const std::string& id)
{
    const auto& names = chaos::algoNames(chaos::kGroups[static_cast<std::size_t>(std::clamp(group, 0, 2))]);
    int item = 1;
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k].first == id)
            item = static_cast<int>(k) + 2;
    return item;
}

juce::String SeqSection::surpriseTip(app::Tavrin& hub, bool active)
{
    // Picks the first that applies: the inactive hint, then the twist message, then a live result
    // with its identity as a percent, then a stored result's description, then the default.
    if (!active)
        return "TWIST IT works on CAPTURED: show it (its label or a pattern in that row), or fold and open TWIST IT again.";
    if (!hub.twist().message().empty())
        return utf8(hub.twist().message());
    const auto p = hub.rollSeqPtr();
    const model::ChaosState* s = p && p->chaos ? &*p->chaos : nullptr;
    if (s != nullptr && s->res) {
        if (s->live) {
            // Identity is clamped to ±1e6 before it is scaled, so the int cast stays in range;
            // 0.734 shows as "identity 73%".
            const double id = std::isfinite(s->res->identity) ? std::clamp(s->res->identity, -1e6, 1e6) : 0;
            return utf8(s->res->desc) + "  -  identity " + juce::String(static_cast<juce::int64>(model::jsRound(id * 100))) + "%";
        }
        if (!s->res->desc.empty())
            return utf8(s->res->desc);
    }
    return "SURPRISE ME: a new twist of the pattern";
}

void SeqSection::wireTwist()
{
    presets.onPick = [this](int id) { ctx.act([id](app::Tavrin& hub) { hub.twist().chaosPreset(id - 1); }); };
    surprise.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twist().chaosSurprise(); }); };
    seed.setTooltip("SEED: a new seed (the same settings, another result)");
    seed.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twist().chaosReseed(); }); };
    slots.setTooltip("SLOTS: TWIST IT listens to the other slots -- the key from all of them, changed notes onto "
                     "the chord that sounds there (BASS: root / fifth, onto the kick), no clashes. Off: TWIST IT "
                     "alone (the project's KEY still holds).");
    slots.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twist().chaosToggleListen(); }); };
    for (int g = 0; g < 3; ++g) {
        groups[static_cast<std::size_t>(g)].onClick = [this, g] {
            ctx.act([g](app::Tavrin& hub) { hub.twist().chaosToggleGroup(g); });
        };
        algos[static_cast<std::size_t>(g)].onPick = [this, g](int id) {
            // The algorithm id is worked out from the picked item before the act, and the hub gets
            // the id, not the item number.
            const std::string algo = algoIdFor(g, id);
            ctx.act([g, &algo](app::Tavrin& hub) { hub.twist().chaosSetAlgo(g, algo); });
        };
    }
    amount.setTooltip("AMOUNT: how far CHAOS moves the pattern");
    amount.onValueChange = [this] {
        // The label follows the slider at once, before the hub takes the amount.
        const double v = amount.getValue();
        setText(amountLabel, percentText(v));
        ctx.act([v](app::Tavrin& hub) { hub.twist().chaosSetAmount(v); });
    };
    for (int k = 0; k < 4; ++k)
        keeps[static_cast<std::size_t>(k)].onClick = [this, k] {
            ctx.act([k](app::Tavrin& hub) { hub.twist().chaosToggleKeep(k); });
        };
    again.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twist().chaosAgain(); }); };
    keep.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twist().chaosKeepClick(); }); };
    reset.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twist().chaosResetClick(); }); };
    undo.setTooltip("UNDO: the last TWIST IT step back -- whichever tool made it (CHAOS, a preset, the cauldron, "
                    "TRANSFORM, a note drawn, VEL)");
    undo.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twistUndoClick(); }); };
    density.setTooltip("DENSITY: how many of the notes play");
    // DENSITY sends its value on every change and a separate change call when the drag ends.
    density.onValueChange = [this] {
        const double v = density.getValue();
        setText(densityLabel, percentText(v));
        ctx.act([v](app::Tavrin& hub) { hub.lens().xfSliderInput("density", v); });
    };
    density.onDragEnd = [this] { ctx.act([](app::Tavrin& hub) { hub.lens().xfSliderChange("density"); }); };
}

void SeqSection::refreshTwist(app::Tavrin& hub, bool active)
{
    const auto& list = app::Twist::chPresets();
    // The presets box is always reset to no selection, so its empty text shows the last preset's
    // name, or "Presets" when the index is out of the list.
    const int last = hub.twist().lastPreset();
    const bool named = last >= 0 && last < static_cast<int>(list.size());
    const juce::String presetText = named ? utf8(list[static_cast<std::size_t>(last)].name) : juce::String("Presets");
    if (presets.getTextWhenNothingSelected() != presetText)
        presets.setTextWhenNothingSelected(presetText);
    presets.show(0);
    const juce::String presetTip =
        named ? "Last: " + utf8(list[static_cast<std::size_t>(last)].desc) +
                    "  Pick again (or another) to go on; UNDO: one pick back, RESET: the start."
              : juce::String("TWIST IT presets, gentle to wild: each pick changes the pattern a step more.");
    if (presets.getTooltip() != presetTip)
        presets.setTooltip(presetTip);

    const auto p = hub.rollSeqPtr();
    // When the shown pattern has no chaos state, the controls show defaults: seed "-", SLOTS and
    // every group on, algorithm "auto", amount 0 and every keep off.
    const model::ChaosState* s = p && p->chaos ? &*p->chaos : nullptr;

    surprise.setEnabled(active);
    const juce::String tip = surpriseTip(hub, active);
    if (surprise.getTooltip() != tip)
        surprise.setTooltip(tip);
    seed.setEnabled(active);
    setText(seedLabel, s ? juce::String(static_cast<juce::int64>(std::isfinite(s->seed) ? std::trunc(s->seed) : 0))
                         : juce::String("-"));
    slots.setToggleState(s ? s->set.listen : true, juce::dontSendNotification);
    slots.setEnabled(active);
    for (int g = 0; g < 3; ++g) {
        const auto i = static_cast<std::size_t>(g);
        groups[i].setToggleState(s ? s->set.groups[i] : true, juce::dontSendNotification);
        groups[i].setEnabled(active);
        const int item = s ? algoItemFor(g, s->set.algo[i]) : 1;
        if (algos[i].getSelectedId() != item)
            algos[i].show(item);
        algos[i].setEnabled(active);
    }
    // A held slider is not overwritten, so the hub's value does not fight the drag. A value that
    // is not finite leaves the slider where it is.
    if (!sliderHeld(amount)) {
        const double v = s ? s->set.amount : 0;
        if (std::isfinite(v) && amount.getValue() != v)
            amount.setValue(v, juce::dontSendNotification);
        setText(amountLabel, percentText(amount.getValue()));
    }
    amount.setEnabled(active);
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        keeps[i].setToggleState(s ? s->set.keep[i] : false, juce::dontSendNotification);
        keeps[i].setEnabled(active);
    }
    for (Btn* b : {&again, &keep, &reset})
        b->setEnabled(active);
    // UNDO depends only on the hub's undo state, not on whether TWIST IT is active.
    undo.setEnabled(hub.twistCanUndo());
    if (!sliderHeld(density)) {
        // Without a transform, density reads 100.
        const double v = p && p->xf ? p->xf->density : 100;
        if (std::isfinite(v) && density.getValue() != v)
            density.setValue(v, juce::dontSendNotification);
        setText(densityLabel, percentText(density.getValue()));
    }
    density.setEnabled(active);
}

} // namespace tv8::gui
