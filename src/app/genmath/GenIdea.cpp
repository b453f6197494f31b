// Reading the idea, the parts that need no hub: roles from names and notes, the bar
// count, the lengths and the per-category summary.
#include "app/genmath/GenIdea.h"

#include <cmath>
#include <set>
#include <unordered_map>

#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::app::gen {

namespace {

bool hasNoteIn(const GSlot& s, int fromPattern, int toPattern)
{
    // The range is half-open, from..to, and is capped at 16, so an oversized toPattern is
    // harmless.
    for (int p = fromPattern; p < toPattern && p < 16; ++p)
        if (!s.notes[static_cast<std::size_t>(p)].empty())
            return true;
    return false;
}

bool anyOn(const GDrumBar& bar, const std::string& key)
{
    // A lane is found by drumKeyIndex in model lane order, and it counts if any of its 16 steps is
    // on.
    const int k = model::drumKeyIndex(key);
    for (bool on : bar[static_cast<std::size_t>(k)].on)
        if (on)
            return true;
    return false;
}

template <std::size_t N>
bool anyOn(const GDrumBar& bar, const std::array<std::string, N>& keys)
{
    for (const auto& key : keys)
        if (anyOn(bar, key))
            return true;
    return false;
}

} // namespace

std::string roleByName(const std::string& name)
{
    std::string up = name;
    // Only ASCII letters are upper-cased, so "Bass" and "bass" both give bass. Any extra text,
    // such as "Bass 2", gives "".
    for (char& c : up)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (up == "BASS")
        return "bass";
    if (up == "KEYS" || up == "CHORDS")
        return "chords";
    if (up == "LEAD")
        return "melody";
    if (up == "PAD")
        return "pad";
    return "";
}

std::string roleByNotes(const std::array<GLine, 16>& notes)
{
    // Onset keys stay numbers until they are text, the way a script object keys them:
    // -0 reads as 0, and NaN and the infinities are keys of their own.
    std::unordered_map<std::string, int> perKey;
    double count = 0, pitchSum = 0, lengthSum = 0;
    for (const auto& line : notes)
        for (const auto& n : line) {
            // Starts are keyed at a hundredth of a step. A key holding two or more notes counts as
            // a stacked onset: 3 stacked keys out of 10 reach 0.3 and give chords. The tests run
            // in order: chords, then a mean pitch under 48 for bass, then a mean length of 4 or
            // more for pad, else melody.
            ++perKey[json::jsNumber(model::jsRound(n.start * 100))];
            ++count;
            pitchSum += n.pitch;
            lengthSum += n.length;
        }
    if (count == 0)
        return "";
    double chordKeys = 0;
    for (const auto& [key, c] : perKey)
        if (c >= 2)
            ++chordKeys;
    if (chordKeys / static_cast<double>(perKey.size()) >= 0.3)
        return "chords";
    if (pitchSum / count < 48)
        return "bass";
    if (lengthSum / count >= 4)
        return "pad";
    return "melody";
}

void genSummarise(Proj& proj, const std::array<double, 16>& slot0Lengths)
{
    // Bar count: the last pattern with a note or a drum step.
    proj.nBars = 0;
    for (int p = 0; p < 16; ++p) {
        bool content = false;
        for (const auto& s : proj.slots)
            content = content || !s.notes[static_cast<std::size_t>(p)].empty();
        const auto& bar = proj.drums[static_cast<std::size_t>(p)];
        content = content || anyOn(bar, G_DRUMS) || anyOn(bar, G_PERC);
        // nBars is one past the last pattern with content, not a count of such patterns. Content
        // only in pattern 5 gives 6, and the empty bars before it count.
        if (content)
            proj.nBars = p + 1;
    }

    for (std::size_t p = 0; p < 16; ++p) {
        double l = slot0Lengths[p];
        // A zero or NaN length reads as 16, then the value is clamped to 1..16, so 0.5 becomes 1
        // and 20 becomes 16.
        if (l == 0 || std::isnan(l))
            l = 16;
        proj.len[p] = std::fmin(16.0, std::fmax(1.0, l));
    }

    proj.cats.clear();
    for (const auto& c : G_CATS[0])
        proj.cats[c] = GCat{};
    const int upTo = std::max(1, proj.nBars);
    for (const auto& s : proj.slots) {
        if (s.role.empty())
            continue;
        // A role must be a key of G_CATS[0] or .at() throws. The first slot with the role claims
        // c.slot even when it has no notes.
        GCat& c = proj.cats.at(s.role);
        if (hasNoteIn(s, 0, upTo))
            c.slots.push_back(s.index);
        if (c.slot < 0)
            c.slot = s.index;
    }

    std::set<int> used;
    for (const auto& key : G_CATS[0]) {
        const GCat& c = proj.cats.at(key);
        used.insert(c.slots.begin(), c.slots.end());
        if (c.slot >= 0)
            used.insert(c.slot);
    }
    // Only the first four keys of the second order (chords, melody, pad and bass) get a free slot.
    // A free slot is one with no notes in any of the 16 patterns and not yet used, and each slot
    // is given out at most once.
    for (std::size_t k = 0; k < 4; ++k) {
        GCat& c = proj.cats.at(G_CATS[1][k]);
        if (c.slot != -1)
            continue;
        for (const auto& s : proj.slots)
            if (!hasNoteIn(s, 0, 16) && !used.count(s.index)) {
                c.slot = s.index;
                used.insert(s.index);
                break;
            }
    }

    for (const auto& key : G_CATS[0]) {
        GCat& c = proj.cats.at(key);
        if (key == "drums" || key == "perc") {
            // Drums and perc always live in slot 0, and bars are scanned in ascending order, so
            // first is set once. Melodic categories take first and last as the minimum and maximum
            // over all their slots.
            c.slot = 0;
            for (int b = 1; b <= proj.nBars; ++b) {
                const auto& bar = proj.drums[static_cast<std::size_t>(b - 1)];
                if (key == "drums" ? anyOn(bar, G_DRUMS) : anyOn(bar, G_PERC)) {
                    c.has = true;
                    if (c.first == 0)
                        c.first = b;
                    c.last = b;
                }
            }
            continue;
        }
        for (int si : c.slots)
            for (int b = 1; b <= proj.nBars; ++b)
                if (hasNoteIn(proj.slots[static_cast<std::size_t>(si)], b - 1, b)) {
                    c.has = true;
                    if (c.first == 0 || b < c.first)
                        c.first = b;
                    if (b > c.last)
                        c.last = b;
                }
    }
}

} // namespace tv8::app::gen
