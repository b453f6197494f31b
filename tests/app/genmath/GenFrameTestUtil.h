/*
 * Builds a Proj for tests through chained calls. Each note goes both into its slot's note list and
 * into that slot's pattern row for the bar. Drum hits set one lane step. done() runs genSummarise
 * over the Proj with the kept bar lengths and returns the Proj by value.
 */
#pragma once
// Ideas for the variation frame's tests: a Proj with its slots' pattern rows, notes put
// both into the row (for clones) and into the read notes, and drum hits.
#include <memory>

#include "app/genmath/GenIdea.h"

namespace tv8test {

struct IdeaBuilder {
    tv8::app::gen::Proj proj;
    std::array<double, 16> lengths;

    IdeaBuilder()
    {
        const char* roles[] = {"bass", "chords", "melody", "pad"};
        for (std::size_t k = 0; k < 4; ++k) {
            auto& s = proj.slots[k];
            s.index = static_cast<int>(k);
            s.role = roles[k];
            s.patterns = tv8::model::freshSet();
        }
        // Every bar counts as 16 steps until length() changes it.
        lengths.fill(16);
    }

    IdeaBuilder& note(int slot, int bar, double start, double length, double pitch, double vel = 0.8)
    {
        // Slot, bar and step are cast to indices unchecked, so callers must pass non-negative,
        // in-range values.
        auto& s = proj.slots[static_cast<std::size_t>(slot)];
        s.notes[static_cast<std::size_t>(bar)].push_back({start, length, pitch, vel});
        auto& pat = *s.patterns[static_cast<std::size_t>(bar)];
        pat.part.usesNotes = true;
        pat.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{start, length, pitch, vel}));
        return *this;
    }

    IdeaBuilder& hit(int bar, const char* lane, int step, double vel = 1)
    {
        auto& l = proj.drums[static_cast<std::size_t>(bar)][static_cast<std::size_t>(tv8::model::drumKeyIndex(lane))];
        l.on[static_cast<std::size_t>(step)] = true;
        l.vel[static_cast<std::size_t>(step)] = vel;
        return *this;
    }

    IdeaBuilder& length(int bar, double len)
    {
        lengths[static_cast<std::size_t>(bar)] = len;
        // Only slot 0's pattern takes the new length; other slots keep theirs.
        proj.slots[0].patterns[static_cast<std::size_t>(bar)]->length = len;
        return *this;
    }

    tv8::app::gen::Proj done()
    {
        // Call this last, so the summary sees every note, hit and length given before it.
        tv8::app::gen::genSummarise(proj, lengths);
        return proj;
    }
};

} // namespace tv8test
