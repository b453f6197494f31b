// The value texts of the drum section's knobs. Whole-number texts round halves to even, as
// the percent read-outs do; decimal texts use the hub's toFixed (halves up, no "-0").
#include <cmath>

#include "app/base/NumberText.h"
#include "gui/sections/drums/DrumSection.h"
#include "model/Json.h"

namespace tv8::gui {

namespace {

// x rounded to the nearest whole number, halves to even; a value that is not finite keeps
// its script text ("NaN", "Infinity") rather than turning into a number.
juce::String whole(double x)
{
    if (!std::isfinite(x) || std::abs(x) > 1e15)
        return juce::String(json::jsNumber(x));
    return juce::String(static_cast<long long>(std::nearbyint(x)));
}

juce::String fixed(double x, int digits)
{
    return juce::String(app::toFixed(x, digits));
}

} // namespace

juce::String drumPercentText(double v)
{
    return whole(v * 100) + " %";
}

juce::String drumTimeText(double v)
{
    return v < 1 ? whole(v * 1000) + " ms" : fixed(v, 2) + " s";
}

juce::String drumTuneText(double v)
{
    return (v > 0 ? "+" : "") + fixed(v, 1) + " st";
}

juce::String drumRatioText(double v)
{
    return "x " + fixed(v, 2);
}

juce::String drumPitchEnvText(double v)
{
    return "+" + whole(v) + " st";
}

juce::String drumBlendText(double v)
{
    return "A" + whole((1 - v) * 100) + " F" + whole(v * 100);
}

} // namespace tv8::gui
