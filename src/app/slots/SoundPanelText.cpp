// The value texts of the slot's voice, delay, reverb and CHIP MODE knobs.
#include "app/slots/SoundPanelText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/base/NumberText.h"
#include "audio/Fdlibm.h"
#include "synths/SlotReverb.h"
#include "sounds/VoiceMapping.h"

namespace tv8::app {

namespace {

constexpr double kExp3Minus1 = 19.085536923187668; // e^3 - 1

double finite(double x)
{
    return std::isfinite(x) ? x : 0.0;
}

// Halves to the even neighbour (the default rounding mode), as a whole-number text.
std::string evenWhole(double v)
{
    const double r = std::nearbyint(v);
    if (!std::isfinite(r))
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
    return buf;
}

} // namespace

std::string pctText(double x)
{
    return evenWhole(finite(x) * 100) + "%";
}

std::string delayMsText(double x)
{
    return evenWhole(2 + 1998 * (std::exp(3 * finite(x)) - 1) / kExp3Minus1) + " ms";
}

std::string delayTimeText(double x, bool synced)
{
    if (!synced)
        return delayMsText(x);
    // The name lookup clamps the index into the table.
    return synths::delayDivName(static_cast<int>(std::lround(std::clamp(finite(x), -1.0, 2.0) * 10)));
}

std::string decayText(double x)
{
    const float s = synths::fx::Reverb::decaySeconds(static_cast<float>(finite(x)));
    return toFixed(static_cast<double>(s), 1) + " s";
}

std::string hzText(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", 8 * std::pow(7.5, finite(x)));
    return std::string(buf) + " Hz";
}

std::string bitText(double x)
{
    std::string t = toFixed(16 - 12 * finite(x), 1);
    while (!t.empty() && t.back() == '0')
        t.pop_back();
    while (!t.empty() && t.back() == '.')
        t.pop_back();
    return t + " bit";
}

std::string sampleRateText(double x)
{
    return toFixed(48000 * cfdlibm::pow(1.0 / 12, finite(x)) / 1000, 1) + " k";
}

std::string eraText(double x)
{
    if (x < 0.2)
        return "RAW";
    if (x > 0.8)
        return "MODERN";
    return pctText(x);
}

} // namespace tv8::app
