// The EVOLVE settings: AMOUNT, the seed, the ENERGY and GROOVE curves with their shapes, and
// the DRUMS and PATTERN flags. EVOLVE develops with them and the FORM of an EVOLVE range is
// made from them, so they sit with the sets, below both.
// Every function here runs with the hub's lock held.
#include "app/sets/Sets.h"

#include <algorithm>
#include <cmath>

#include "app/base/Hub.h"
#include "app/transport/Selection.h"
#include "chaos/TwistRun.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// The sine's argument is taken with this value of pi, so the shapes are the same everywhere.
constexpr double kPi = 3.14159265358979;

// Math.round(v / 5) * 5, so halves go up (12.5 -> 15, -2.5 -> 0).
double toStep(double v)
{
    return model::jsRound(v / 5) * 5;
}

double clampTo(double v, double lo, double hi)
{
    return model::jsMin(model::jsMax(v, lo), hi);
}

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

} // namespace

std::pair<int, int> loopRange(double lo, double hi)
{
    double a = std::trunc(lo);
    if (!(a >= 1))
        a = 1;
    const double from = std::min(a, 16.0);
    double b = std::trunc(hi);
    if (b > 16)
        b = 16;
    const double to = a < b ? b : from;
    return {static_cast<int>(from), static_cast<int>(to)};
}

void Sets::setDevelopAmount(double x)
{
    // A NaN would reach the RANDOM segment and the drum development, and be saved as null.
    if (std::isnan(x))
        return;
    devAmount = clampTo(toStep(x), 5, 100);
    hub.hooks.renderAll();
}

double Sets::chNewSeed(double x)
{
    return chaos::twistNewSeed(hub.random, x);
}

void Sets::developReseed()
{
    devSeed = chNewSeed(devSeed);
    hub.hooks.renderAll();
}

void Sets::setDevelopEnergy(int point, double x)
{
    if (point < 1 || point > 16 || std::isnan(x))
        return;
    devEnergy[static_cast<std::size_t>(point) - 1] = clampTo(toStep(x), 0, 100);
    hub.hooks.renderAll();
}

void Sets::setDevelopGroove(int point, double x)
{
    if (point < 1 || point > 16 || std::isnan(x))
        return;
    devGroove[static_cast<std::size_t>(point) - 1] = clampTo(toStep(x), 0, 100);
    hub.hooks.renderAll();
}

void Sets::developEnergyShape(const std::string& name)
{
    const auto [from, to] = loopRange(selection.loopLo(), selection.loopHi());
    shapeCurve(devEnergy, name, from, to);
    hub.hooks.renderAll();
}

void Sets::developGrooveShape(const std::string& name)
{
    const auto [from, to] = loopRange(selection.loopLo(), selection.loopHi());
    shapeCurve(devGroove, name, from, to);
    hub.hooks.renderAll();
}

void Sets::setDevelopDrums(bool on)
{
    devDrums = on;
    hub.hooks.renderAll();
}

void Sets::setDevelopPattern(bool on)
{
    devPattern = on;
    hub.hooks.renderAll();
}

} // namespace tv8::app
