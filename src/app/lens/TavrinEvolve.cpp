// EVOLVE and CAPTURE: the EVOLVE settings and curve shapes, the two-press SURE? confirmation
// with its 2500 ms timer, developing the LOOP range into CAPTURED and the drums, and CAPTURE.
// The drum pattern list is slot 1's ORIGINAL list, also while a generator preview plays, so
// that the development and its undo step always touch the real drums.
// Every function here runs with the hub's lock held; the confirmation's timer runs on the
// run thread, which holds the same lock while it runs timers.
#include "app/lens/Lens.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "chaos/TwistRun.h"
#include "model/DrumEvolve.h"
#include "model/Energy.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// How long an armed SURE? waits for its second press before it quietly disarms.
constexpr double kSureMs = 2500;
// The sine's argument is taken with this value of pi, so the shapes are the same everywhere.
constexpr double kPi = 3.14159265358979;

// Math.round(v / 5) * 5, so halves go up (12.5 -> 15, -2.5 -> 0).
double toStep(double v)
{
    return model::jsRound(v / 5) * 5;
}

double clampTo(double v, double lo, double hi)
{
    // A NaN is not handled here; the setters reject it before calling.
    return model::jsMin(model::jsMax(v, lo), hi);
}

// The LOOP range as whole pattern numbers, 1 <= from <= to <= 16.
std::pair<int, int> loopRange(double lo, double hi)
{
    // Fractions are dropped and below 1 (or NaN) becomes 1. Example: lo 0.7, hi 5.9 gives 1..5; lo
    // 7, hi 3 gives 7..7; lo 20 gives 16..16.
    double a = std::trunc(lo);
    if (!(a >= 1))
        a = 1;
    const double from = std::min(a, 16.0);
    double b = std::trunc(hi);
    if (b > 16)
        b = 16;
    // A high end not past the low end collapses the range to the single pattern from.
    const double to = a < b ? b : from;
    return {static_cast<int>(from), static_cast<int>(to)};
}

// Only points from..to change; the first stays 50 and e runs 0..1 across the rest. Example rise
// over 1..5: 50, 65, 75, 90, 100 (62.5 rounds up). A one-pattern range never divides by zero; an
// unknown name flattens the range to 50.
void shapeCurve(std::array<double, 16>& curve, const std::string& name, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        double v = 50;
        if (i > from) {
            const double e = static_cast<double>(i - from) / static_cast<double>(to - from);
            if (name == "rise")
                v = 50 + 50 * e;
            else if (name == "fall")
                v = 50 - 50 * e;
            else if (name == "arch")
                v = 50 + 50 * std::sin(kPi * e);
        }
        curve[static_cast<std::size_t>(i) - 1] = clampTo(toStep(v), 0, 100);
    }
}

model::DrumKit* kitOf(model::PatternRow& row, int n)
{
    if (n < 1 || n > static_cast<int>(row.size()) || !row[static_cast<std::size_t>(n) - 1])
        return nullptr;
    return &row[static_cast<std::size_t>(n) - 1]->drums;
}

} // namespace

Lens::Lens(Tavrin& hub_) : hub(hub_) {}

// ------ Settings

void Lens::setDevelopAmount(double x)
{
    // A NaN would reach the RANDOM segment and the drum development, and be saved as null.
    if (std::isnan(x))
        return;
    // Example: 23 becomes 25, 2 becomes 0 and then 5, 102.5 becomes 105 and then 100.
    devAmount = clampTo(toStep(x), 5, 100);
    hub.hooks.renderAll();
}

double Lens::chNewSeed(double x)
{
    return twistNewSeed(hub.random, x);
}

void Lens::developReseed()
{
    // The new seed is computed from the current one; a redraw shows it.
    devSeed = chNewSeed(devSeed);
    hub.hooks.renderAll();
}

void Lens::setDevelopEnergy(int point, double x)
{
    // Points outside 1..16 and NaN values are ignored; the value snaps to steps of 5 within
    // 0..100.
    if (point < 1 || point > 16 || std::isnan(x))
        return;
    devEnergy[static_cast<std::size_t>(point) - 1] = clampTo(toStep(x), 0, 100);
    hub.hooks.renderAll();
}

void Lens::setDevelopGroove(int point, double x)
{
    if (point < 1 || point > 16 || std::isnan(x))
        return;
    devGroove[static_cast<std::size_t>(point) - 1] = clampTo(toStep(x), 0, 100);
    hub.hooks.renderAll();
}

void Lens::developEnergyShape(const std::string& name)
{
    // The shape covers only the LOOP range; points outside it keep their values.
    const auto [from, to] = loopRange(hub.transport().loopLo(), hub.transport().loopHi());
    shapeCurve(devEnergy, name, from, to);
    hub.hooks.renderAll();
}

void Lens::developGrooveShape(const std::string& name)
{
    const auto [from, to] = loopRange(hub.transport().loopLo(), hub.transport().loopHi());
    shapeCurve(devGroove, name, from, to);
    hub.hooks.renderAll();
}

void Lens::setDevelopDrums(bool on)
{
    devDrums = on;
    hub.hooks.renderAll();
}

void Lens::setDevelopPattern(bool on)
{
    devPattern = on;
    hub.hooks.renderAll();
}

// ------ The SURE? confirmation

bool Lens::armSure(bool evolve)
{
    // Second press of the armed command: disarm and let the caller go on. The other command
    // re-arms instead.
    if (sureTimerId != 0 && sureForEvolve == evolve) {
        hub.loop.cancel(sureTimerId);
        sureTimerId = 0;
        return false;
    }
    // Only one confirmation timer is ever pending; re-arming restarts the 2500 ms.
    hub.loop.cancel(sureTimerId);
    sureForEvolve = evolve;
    sureTimerId = hub.loop.add(
        [this] {
            sureTimerId = 0;
            hub.hooks.renderAll();
        },
        kSureMs, false);
    hub.hooks.renderAll();
    return true;
}

// ------ Drums

std::string Lens::drumSigOf(int from, int to)
{
    model::PatternRow& row = hub.slots[0].song;
    std::string sig;
    bool any = false;
    // Clamped to 1..16; one '|' per lane keeps hit positions fixed, and hits add
    // step:velocity×1000, e.g. "|3:800,".
    for (int n = std::max(from, 1); n <= std::min(to, 16); ++n) {
        const model::DrumKit* kit = kitOf(row, n);
        for (std::size_t k = 0; k < model::kDrumLaneCount; ++k) {
            sig += '|';
            if (!kit || !(*kit)[k])
                continue;
            const model::DrumLane& lane = *(*kit)[k];
            for (std::size_t j = 0; j < 16; ++j)
                if (lane.pattern[j]) {
                    any = true;
                    sig += json::jsNumber(static_cast<double>(j)) + ":" +
                           json::jsNumber(seq::energy::roundHalfAway(lane.velocity[j] * 1000)) + ",";
                }
        }
    }
    // No hit anywhere gives an empty signature, which never marks drums as someone's work.
    return any ? sig : std::string();
}

void Lens::tv8EvolveDrums(int from, int to)
{
    model::PatternRow& row = hub.slots[0].song;
    const model::DrumKit* motif = kitOf(row, from);
    if (motif && from < to && to <= 16) {
        const model::DrumKit a = *motif;
        model::DrumKit b = a;
        const int n = to - from;
        // b carries over from step to step while a stays the motif; k is the target pattern's own
        // curve point, mapped 0..100 to -1..1.
        for (int h = 1; h <= n; ++h) {
            b = seq::drumevo::step(a, b, devAmount, devSeed, h);
            const auto k = static_cast<std::size_t>(from + h - 1);
            const model::DrumKit played = seq::drumevo::play(b, a, (devEnergy[k] - 50) / 50,
                                                             (devGroove[k] - 50) / 50, devSeed, h, n);
            model::DrumKit* target = kitOf(row, from + h);
            if (!target)
                continue;
            // Every lane exists afterwards: one the development leaves out is emptied.
            for (std::size_t lane = 0; lane < model::kDrumLaneCount; ++lane)
                (*target)[lane] = played[lane] ? played[lane] : std::optional<model::DrumLane>(model::DrumLane{});
        }
    }
    // Stored even when nothing was developed, so the next press compares against what now sits
    // there.
    hub.sets().setDrumSig(drumSigOf(from + 1, to));
}

// ------ EVOLVE and CAPTURE

void Lens::developRangeClick()
{
    const auto [from, to] = loopRange(hub.transport().loopLo(), hub.transport().loopHi());
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];

    bool lost = false;
    if (devPattern && slot.sets)
        for (int i = from; i <= to; ++i) {
            const auto iu = static_cast<std::size_t>(i) - 1;
            if (iu < slot.sets->captured.size() && hub.sets().tv8Touched(slot.sets->captured[iu].get()))
                lost = true;
        }
    // Drums develop only in slot 1 with at least one pattern after the motif.
    const bool drumsPossible = hub.activeSlot == 0 && from < to;
    bool withDrums = false;
    if (devDrums) {
        if (!devPattern && !drumsPossible)
            return;
        if (drumsPossible) {
            // Drums that are not the ones the last development wrote are someone's work.
            const std::string s = drumSigOf(from + 1, to);
            if (!s.empty() && s != hub.sets().drumSig())
                lost = true;
            withDrums = true;
        }
    } else if (!devPattern) {
        return;
    }
    // With work at stake the first press only arms; the second press within 2500 ms goes ahead.
    if (lost && armSure(true))
        return;
    hub.loop.cancel(sureTimerId);
    sureTimerId = 0;

    seq::Sets& sets = hub.sets().tv8Sets(slot);
    // Also catches NaN; the seed is chosen in 1..9999 once and kept.
    if (!(devSeed >= 1))
        devSeed = std::floor(hub.random() * 9999) + 1;
    std::vector<seq::Segment> segments;
    if (devPattern)
        segments = hub.sets().tv8FormRange(slot, from, to);

    // Taken before segments and drums change, so UNDO restores the state before this press.
    seq::SetsSnap snap = hub.sets().tv8SetsSnap(slot, false);
    if (withDrums) {
        for (const auto& p : hub.slots[0].song)
            snap.drums.push_back(p ? p->drums : model::DrumKit{});
        snap.drumSig = hub.sets().drumSig();
    }
    seq::pushSetsStep(sets, std::move(snap));

    if (devPattern) {
        sets.segments = std::move(segments);
        sets.from16 = false;
    }
    if (withDrums)
        tv8EvolveDrums(from, to);
    if (devPattern) {
        hub.sets().tv8Render(slot, false, false, from - 1, to - 1);
        // An ORIGINAL view switches to CAPTURED so the result is visible.
        if (sets.view == "orig") {
            sets.src = "cap";
            hub.sets().setView("cap");
        }
    }
    hub.renderAll();
}

void Lens::captureClick()
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (slot.sets) {
        bool touched = false;
        for (const auto& p : slot.sets->captured)
            touched = touched || hub.sets().tv8Touched(p.get());
        // Any touched CAPTURED pattern in the slot asks for SURE? first.
        if (touched && armSure(false))
            return;
    }
    hub.loop.cancel(sureTimerId);
    sureTimerId = 0;

    seq::Sets& sets = hub.sets().tv8Sets(slot);
    const bool filled = std::any_of(sets.captured.begin(), sets.captured.end(),
                                    [this](const auto& p) { return hub.sets().tv8Filled(p.get()); });
    // Nothing filled and no segments means no undo step is pushed.
    if (filled || !sets.segments.empty())
        seq::pushSetsStep(sets, hub.sets().tv8SetsSnap(slot, false));
    if (sets.from16) {
        sets.segments.clear();
        sets.from16 = false;
    }
    hub.sets().tv8Render(slot, true, false, 0, -1);
    if (sets.view == "orig") {
        sets.src = "cap";
        hub.sets().setView("cap");
    }
    hub.renderAll();
}

} // namespace tv8::app
