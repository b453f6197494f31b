#pragma once
// Plays the same script into two engines, one rendering as it goes and one
// recording each quantum and rendering it in parts (in reverse order, as
// helper threads might), and holds that they give the same bits.
#include "support/AllocCounter.h"
#include "synths/SynthEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace partstest {

// One change, at its frame of a quantum.
struct Played {
    enum Kind { On, Off, Bend, Set, Flood };
    int frame;
    Kind kind;
    int note = 0;
    double value = 0;
    const char* id = nullptr;
};

inline void playQuantum(tv8::synths::SynthEngine& e, const std::vector<Played>& events, float* l, float* r)
{
    int position = 0;
    for (const Played& p : events) {
        if (p.frame > position) {
            e.render(l + position, r + position, p.frame - position);
            position = p.frame;
        }
        switch (p.kind) {
        case Played::On: e.noteOn(p.note, 100); break;
        case Played::Off: e.noteOff(p.note); break;
        case Played::Bend: e.pitchBend(static_cast<int>(p.value)); break;
        case Played::Set: e.set(p.id, p.value); break;
        case Played::Flood:
            // More changes than one quantum's record holds.
            for (int i = 0; i < 300; ++i) {
                e.noteOn(30 + i % 60, 90);
                e.noteOff(30 + (i + 7) % 60);
            }
            break;
        }
    }
    e.render(l + position, r + position, 128 - position);
}

using Setup = std::function<void(tv8::synths::SynthEngine&)>;

// quanta quanta of the script, repeated, with 1, 3 and 8 parts at most.
// Recording and rendering in parts allocate nothing, and some quanta really
// come in several parts.
inline void expectPartsPlayAsItGoes(std::unique_ptr<tv8::synths::SynthEngine> (*make)(), const Setup& setup,
                                    const std::vector<std::vector<Played>>& script, int quanta)
{
    for (int parts : {1, 3, 8}) {
        auto playing = make();
        auto parted = make();
        setup(*playing);
        setup(*parted);
        std::vector<float> expected, got;
        float l[128], r[128];
        std::size_t allocations = 0;
        int split = 0;
        for (int q = 0; q < quanta; ++q) {
            const std::vector<Played>& events = script[static_cast<std::size_t>(q) % script.size()];
            playQuantum(*playing, events, l, r);
            expected.insert(expected.end(), l, l + 128);
            expected.insert(expected.end(), r, r + 128);

            tv8test::startCountingAllocations();
            const bool recorded = parted->beginParts();
            playQuantum(*parted, events, l, r);
            if (recorded) {
                const int n = parted->endParts(parts);
                EXPECT_LE(n, parts);
                split += n > 1;
                for (int k = n - 1; k >= 0; --k)
                    parted->renderPart(k);
                parted->finishParts();
            }
            allocations += tv8test::stopCountingAllocations();
            got.insert(got.end(), l, l + 128);
            got.insert(got.end(), r, r + 128);
        }
        EXPECT_EQ(allocations, 0u) << parts;
        if (parts > 1) {
            EXPECT_GT(split, quanta / 2) << parts << " parts";
        }
        ASSERT_EQ(got.size(), expected.size());
        std::size_t differing = 0, sounding = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            differing += std::memcmp(&got[i], &expected[i], sizeof(float)) != 0;
            sounding += expected[i] != 0.0f;
        }
        EXPECT_EQ(differing, 0u) << parts << " parts";
        EXPECT_GT(sounding, expected.size() / 2);
    }
}

} // namespace partstest
