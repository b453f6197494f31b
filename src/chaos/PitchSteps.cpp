// Pitch steps through a vocabulary of pitch classes, the count phrase and the pitch-class
// names that the melody and motif recipes share.
#include <cmath>
#include <limits>

#include "chaos/Recipe.h"
#include "model/Json.h"

namespace tv8::chaos {
namespace {

// An entry matches only when it equals the pitch class exactly, with no tolerance.
bool inVocab(double x, const std::vector<double>& vocab)
{
    const double pc = pitchClass(x);
    for (double v : vocab)
        if (v == pc)
            return true;
    return false;
}

} // namespace

const char* const kPitchClassNames[12] = {"C", "C\u266F", "D", "E\u266D", "E", "F",
                                          "F\u266F", "G", "A\u266D", "A", "B\u266D", "B"};

std::string pitchClassName(double pc)
{
    if (pc >= 0 && pc < 12 && pc == std::floor(pc))
        return kPitchClassNames[static_cast<int>(pc)];
    return "undefined";
}

double chSnap(double x, const std::vector<double>& vocab)
{
    if (vocab.empty())
        return x;
    // At each distance below is tried before above, so a tie goes down: with vocab {0, 4}, x = 2
    // returns 0.
    for (int j = 0; j <= 6; ++j) {
        if (inVocab(x - j, vocab))
            return x - j;
        if (inVocab(x + j, vocab))
            return x + j;
    }
    return x;
}

double chStep(double x, double steps, const std::vector<double>& vocab)
{
    double s = chSnap(x, vocab);
    if (steps == 0 || std::isnan(steps))
        return s;
    const double d = steps > 0 ? 1 : -1;
    if (std::isinf(steps))
        return vocab.empty() || std::isfinite(s) ? d * std::numeric_limits<double>::infinity() : s;
    // The loop runs ceil(|steps|) times, so 2.5 takes 3 steps. Each step walks semitones in
    // direction d to the next vocabulary member and gives up after 12.
    for (double taken = 0; taken < std::fabs(steps); ++taken) {
        if (vocab.empty()) {
            s += 12 * d;
            continue;
        }
        for (int i = 0; i < 12; ++i) {
            s += d;
            if (inVocab(s, vocab))
                break;
        }
    }
    return s;
}

double chDegrees(double a, double b, const std::vector<double>& vocab)
{
    double c = chSnap(a, vocab);
    const double e = chSnap(b, vocab);
    double k = 0;
    // Steps c one vocabulary step at a time toward e and counts the steps; the ±48 cap bounds both
    // loops.
    while (e > c && k < 48) {
        c = chStep(c, 1, vocab);
        ++k;
    }
    while (c > e && k > -48) {
        c = chStep(c, -1, vocab);
        --k;
    }
    return k;
}

std::string plural(double count)
{
    return json::jsNumber(count) + " note" + (count > 1 ? "s" : "");
}

} // namespace tv8::chaos
