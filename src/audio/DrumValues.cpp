// The drums' keys and the defaults of their FM voices and echo sends.
#include "audio/DrumValues.h"

namespace tv8::mix {

namespace {

// The index order here defines the drum indices used by every per-drum table.
constexpr const char* kKeys[kDrumCount] = {"BD", "SD", "LT", "MT", "HT", "RS", "HC", "CH", "OH", "CY", "RD"};

// algo, pEnv, pTime, ratio, fmAmt, fmDec, fb, warp, noise, dec, drive, (0.5, unread)
constexpr double kFmDefaults[kDrumCount][12] = {
    {0, 34, 0.04, 1.0, 0.3, 0.03, 0.15, 0, 0.25, 0.5, 0.3, 0.5},
    {1, 10, 0.02, 2.37, 0.45, 0.08, 0.25, 0.08, 0.55, 0.22, 0.25, 0.5},
    {0, 14, 0.05, 1.0, 0.25, 0.05, 0.1, 0, 0.15, 0.45, 0.2, 0.5},
    {0, 13, 0.045, 1.0, 0.25, 0.05, 0.1, 0, 0.15, 0.38, 0.2, 0.5},
    {0, 12, 0.04, 1.0, 0.25, 0.05, 0.1, 0, 0.15, 0.32, 0.2, 0.5},
    {1, 5, 0.004, 1.58, 0.55, 0.015, 0.2, 0.1, 0.3, 0.05, 0.3, 0.5},
    {1, 0, 0.01, 1.91, 0.35, 0.02, 0.35, 0.1, 0.8, 0.18, 0.3, 0.5},
    {1, 0, 0.01, 3.53, 0.75, 0.05, 0.55, 0.15, 0.3, 0.07, 0.15, 0.5},
    {1, 0, 0.01, 3.53, 0.75, 0.25, 0.55, 0.15, 0.35, 0.38, 0.15, 0.5},
    {2, 0, 0.01, 2.83, 0.65, 0.9, 0.45, 0.12, 0.3, 1.4, 0.1, 0.5},
    {2, 0, 0.01, 2.19, 0.45, 0.5, 0.3, 0.05, 0.15, 1.1, 0.1, 0.5},
};

// Default echo sends per drum; the kick sends nothing.
constexpr double kSendDefaults[kDrumCount] = {0, 0.55, 0.3, 0.3, 0.3, 0.3, 0.45, 0.15, 0.2, 0.2, 0.2};

} // namespace

// An out-of-range drum gives an empty key.
std::string drumKey(int drum) { return drum >= 0 && drum < kDrumCount ? kKeys[drum] : ""; }

int drumIndex(const std::string& key)
{
    // The length check rejects most keys before the scan; an unmatched two-letter key still gives
    // −1.
    if (key.size() != 2)
        return -1;
    for (int i = 0; i < kDrumCount; ++i)
        if (key == kKeys[i])
            return i;
    return -1;
}

// An out-of-range drum gives the struct's own defaults. An in-range drum always starts on the
// analog engine with blend 0.5; the table's last column is never read, and algo is truncated from
// double.
DrumFmState drumFmDefaults(int drum)
{
    if (drum < 0 || drum >= kDrumCount)
        return DrumFmState{};
    const double* r = kFmDefaults[drum];
    DrumFmState s;
    s.engine = kDrumAnalog;
    s.algo = static_cast<int>(r[0]);
    s.pEnv = r[1];
    s.pTime = r[2];
    s.ratio = r[3];
    s.fmAmt = r[4];
    s.fmDec = r[5];
    s.fb = r[6];
    s.warp = r[7];
    s.noise = r[8];
    s.dec = r[9];
    s.drive = r[10];
    s.blend = 0.5;
    return s;
}

// An out-of-range drum gets no send.
double drumSendDefault(int drum) { return drum >= 0 && drum < kDrumCount ? kSendDefaults[drum] : 0.0; }

} // namespace tv8::mix
